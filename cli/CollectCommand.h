#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

enum class TableFormat { Text, Html, Csv, JsonLines };

// What one command line of tessarine-collect asks for.
struct CollectCommand
{
    enum class Action { Collect, Help, Version, BadUsage };

    Action action = Action::Collect;
    QString error;       // BadUsage: the reason, one line (bytes of the command line kept, see RawArguments)
    QByteArray indexUrl; // as typed, byte for byte
    // The window's filter controls as the command sets them. Without --source or --price they
    // stand as the window opens: the price filter checked at 全部, which keeps every offer.
    bool sourceFilter = false;
    int sourceIndex = 0;
    bool priceFilter = true;
    int priceIndex = 0;
    TableFormat format = TableFormat::Text;
    QByteArray encoding;    // "GBK" or "UTF-8" from --encoding; empty: as the output asks (see main)
    QByteArray outputPath;  // as typed, byte for byte; empty: standard output (also for "-o -")
    int timeoutSeconds = 0; // 0: no bound on the run
    bool quiet = false;
    bool chosenOnly = false; // --chosen: only the offers on the shopper's list
};

// `arguments` as main() got them in argv, the program's name first.
CollectCommand parseCollectCommand(const QByteArrayList &arguments, const QByteArray &defaultIndexUrl);

QString collectUsage();
QString collectHelp(const QByteArray &defaultIndexUrl);
QString collectVersion(const QString &version);
