#pragma once

// tessarine-collect run as a user runs it: from a process, a shell or a terminal, in a locale.

#include "CollectFixtures.h"

#include "collect/CollectJob.h"
#include "collect/FeedTable.h"
#include "core/CancelToken.h"
#include "core/ItemTable.h"
#include "export/ExportFlow.h"
#include "export/ExportUi.h"
#include "tools/sample-marketplace/SampleMarketplace.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <functional>
#include <memory>

struct Run
{
    int exitCode = -1;
    QByteArray out, err;
};

// The environment of a user in `locale` (English unless a test asks for another language).
inline QProcessEnvironment localeEnvironment(const QStringList &locale = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"})
        environment.remove(variable);
    environment.insert("LANG", "C.UTF-8");
    for (const QString &setting : locale)
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    return environment;
}

// The program's exit, awaited with a deadline that only a hang reaches.
inline Run runCollect(const QStringList &arguments, const QString &standardOutputFile = {},
                      const QStringList &locale = {}, const std::function<void()> &asUser = {})
{
    QProcess process;
    process.setProcessEnvironment(localeEnvironment(locale));
    if (!standardOutputFile.isEmpty())
        process.setStandardOutputFile(standardOutputFile);
    if (asUser)
        process.setChildProcessModifier(asUser);
    process.start(QStringLiteral(TESSARINE_COLLECT_PROGRAM), arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

inline QString shellQuoted(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

// `arguments` (already quoted for the shell) after the program's name, as a shell command.
inline QString collectCommand(const QString &arguments)
{
    return shellQuoted(QStringLiteral(TESSARINE_COLLECT_PROGRAM)) + u' ' + arguments;
}

// What a terminal shows of a shell command run on it by script(1) (its standard output and
// error, unless the command sends them elsewhere), with the command's exit status.
inline Run runOnTerminal(const QString &shellCommand, const QStringList &locale = {})
{
    QProcess script;
    script.setProcessEnvironment(localeEnvironment(locale));
    script.start("script", {"-qec", shellCommand, "/dev/null"});
    if (!script.waitForFinished(300000) || script.exitStatus() != QProcess::NormalExit)
        return {};
    return {script.exitCode(), script.readAllStandardOutput(), script.readAllStandardError()};
}

// A marketplace of one feed and one listing page with offers of these names (GBK), in stock.
inline void serveOffers(LoopbackSite &site, const QList<QByteArray> &names)
{
    QList<QByteArray> listing;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray item = "/item/" + QByteArray::number(i) + ".htm";
        listing += offerBlockLines(offer(names[i], site.url(item)));
        site.setPage(item, itemPage("5", "1", ""));
    }
    site.setPage("/", crlfLines({feedLine(site.url("/feed"))}));
    site.setPage("/feed", feedBody(site.url("/list")));
    site.setPage("/list", crlfLines(listing));
}

class SavePathUi : public ExportUi
{
public:
    explicit SavePathUi(QString path) : m_path(std::move(path)) {}
    std::optional<Choice> askSavePath(const std::vector<ExportFormat> &) override
    {
        return Choice{m_path, 0};
    }
    void showOutcome(Outcome) override {}
    void showWriteFailure(const QString &, const FileError &) override {}

private:
    QString m_path;
};

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The offers that the window's filter keeps, told from what the marketplace put on its pages.

// The window's collection from `indexUrl` with its filter controls set as in `window`, exported
// to `path` as the window does; the file's bytes, or none when the collection found fewer than
// two offers, so that no comparison passes on an empty table.
inline QByteArray windowExport(FakeWindow &window, const QByteArray &indexUrl, ExportFormat format,
                               const QString &path)
{
    ItemTable table;
    FeedTable feeds;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, indexUrl).run();
    if (table.rowCount() <= 2)
        return {};
    SavePathUi ui(path);
    ExportFlow flow(table, ui);
    flow.run({format});
    flow.waitUntilDone();
    return readFile(path);
}

// The marketplace the command's tests collect from: 20 offers on 4 listing pages of 2 feeds.
inline std::unique_ptr<SampleMarketplace> smallMarketplace()
{
    MarketplaceOptions options;
    options.feeds = 2;
    options.pagesPerFeed = 2;
    options.offersPerPage = 5;
    options.now = QDateTime(QDate(2014, 6, 6), QTime(9, 54, 40));
    return std::make_unique<SampleMarketplace>(options);
}
