#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TableFormat { Text, Html, Csv, JsonLines };

// What one command line of tessarine-collect asks for.
struct CollectCommand
{
    enum class Action { Collect, Help, Version, BadUsage };

    Action action = Action::Collect;
    QString error; // BadUsage: the reason, one line
    QByteArray indexUrl;
    // The window's filter controls as the command sets them. Without --source or --price they
    // stand as the window opens: the price filter checked at 全部, which keeps every offer.
    bool sourceFilter = false;
    int sourceIndex = 0;
    bool priceFilter = true;
    int priceIndex = 0;
    TableFormat format = TableFormat::Text;
    QString outputPath; // empty: standard output
    bool quiet = false;
    bool chosenOnly = false; // --chosen: only the offers on the shopper's list
};

// `arguments` as main() got them, the program's name first.
CollectCommand parseCollectCommand(const QStringList &arguments, const QByteArray &defaultIndexUrl);

QString collectUsage();
QString collectHelp(const QByteArray &defaultIndexUrl);
QString collectVersion(const QString &version);
