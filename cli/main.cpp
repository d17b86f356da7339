// tessarine-collect: the collection behind the window's 刷新, run from a shell, a script or a
// schedule, with the table written to standard output or a file.
#include "cli/ChosenOffers.h"
#include "cli/CollectCommand.h"
#include "cli/Console.h"
#include "cli/ConsolePort.h"
#include "cli/ConsoleText.h"
#include "cli/JsonLines.h"
#include "cli/ProgressLine.h"
#include "cli/RawArguments.h"
#include "cli/Reasons.h"
#include "cli/RunDeadline.h"
#include "cli/Translation.h"
#include "collect/CollectJob.h"
#include "collect/FeedTable.h"
#include "core/CancelToken.h"
#include "core/ItemTable.h"
#include "core/TransferLoop.h"
#include "export/TableRender.h"
#include "files/AtomicFile.h"
#include "files/FdWrite.h"
#include "files/LeftoverGuard.h"
#include "shopperlist/ShopperList.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace {

enum ExitStatus {
    Done = 0,
    BadUsage = 2,
    IndexUnreadable = 3,
    NotWritten = 4,
    TimedOut = 5,
    ListUnreadable = 6
};

using Console::complain;

// Standard output (an empty path) or a terminal that the path names is written as it is; a file
// goes through the writer, which replaces it whole or not at all.
int writeOrComplain(const QByteArrayList &chunks, const QByteArray &path, int terminal = -1,
                    const CancelToken *cancel = nullptr)
{
    if (path.isEmpty() || terminal >= 0) {
        if (writeAll(path.isEmpty() ? STDOUT_FILENO : terminal, chunks))
            return Done;
        const QString reason = Reasons::ofFile(FileError::fromErrno(errno));
        complain(path.isEmpty()
                     ? CollectText::tr("cannot write standard output: %1").arg(reason)
                     : CollectText::tr("cannot write %1: %2").arg(RawArguments::text(path), reason));
        return NotWritten;
    }
    const FileError error = writeFileAtomically(path, chunks, cancel);
    if (!error.failed())
        return Done;
    if (cancel && cancel->isCancelled())
        return TimedOut;
    complain(CollectText::tr("cannot write %1: %2").arg(RawArguments::text(path), Reasons::ofFile(error)));
    return NotWritten;
}

// The window's own rendering of its exports, the same bytes as its files.
QByteArrayList render(TableFormat format, const ItemTable &table, const CancelToken &cancel)
{
    switch (format) {
    case TableFormat::Html:
        return renderTable(table, ExportFormat::Html, cancel).chunks;
    case TableFormat::Csv:
        return renderTable(table, ExportFormat::Csv, cancel).chunks;
    case TableFormat::JsonLines:
        return {JsonLines::render(table.snapshot())};
    case TableFormat::Text:
        break;
    }
    return renderTable(table, ExportFormat::Text, cancel).chunks;
}

// Text and HTML are the window's GBK files; CSV and JSON Lines are UTF-8 by their nature.
QByteArray encodingOf(TableFormat format)
{
    return format == TableFormat::Text || format == TableFormat::Html ? QByteArrayLiteral("GBK")
                                                                      : QByteArrayLiteral("UTF-8");
}

// A program's text on standard output is in the locale's encoding, whether it goes to a
// terminal, a pipe or a file the shell opened; so is every format on a terminal, which is read.
// A file named with -o gets the window's bytes, and so does HTML elsewhere, which declares its own.
QByteArrayList forOutput(const QByteArrayList &chunks, const CollectCommand &command, bool terminal)
{
    const QByteArray own = encodingOf(command.format);
    const bool standardOutput = command.outputPath.isEmpty();
    const bool localeText = terminal || (standardOutput && command.format == TableFormat::Text);
    const QByteArray wanted = !command.encoding.isEmpty() ? command.encoding
                              : localeText                ? ConsoleText::localeEncoding()
                                                          : own;
    return Console::recode(chunks, own, wanted, terminal);
}

std::unique_ptr<ProgressLine> progressFor(const CollectCommand &command, const ItemTable &table)
{
    if (command.quiet || !isatty(STDERR_FILENO))
        return {};
    const quint64 fetchesBefore = fetchesEnded();
    return std::make_unique<ProgressLine>(stderr, [&table, fetchesBefore](const QByteArray &elapsed) {
        return Console::forStream(CollectText::tr("%1 pages read, %2 offers found, %3 elapsed")
                                      .arg(fetchesEnded() - fetchesBefore)
                                      .arg(qMax(table.rowCount() - 1, 0))
                                      .arg(QString::fromLatin1(elapsed)),
                                  STDERR_FILENO);
    });
}

int giveUp(int seconds)
{
    complain(CollectText::tr("gave up: the run took longer than %1 seconds (--timeout)").arg(seconds));
    return TimedOut;
}

int collect(const CollectCommand &command)
{
    // The list is read before the marketplace, so that a list that cannot be read costs no collection.
    std::optional<QSet<QByteArray>> chosen;
    if (command.chosenOnly) {
        ShopperList::Problem problem;
        chosen = ChosenOffers::read(ShopperList::defaultPath(), problem);
        if (!chosen) {
            complain(CollectText::tr("cannot read the shopper's list %1: %2")
                         .arg(ShopperList::defaultPath(), Reasons::ofList(problem)));
            return ListUnreadable;
        }
    }
    ItemTable table;
    FeedTable feeds;
    ConsolePort window(command);
    CancelToken cancel;
    const int seconds = command.timeoutSeconds;
    // The writer still held has no chance to remove its hidden temporary file itself.
    const RunDeadline deadline(seconds, cancel, [seconds] {
        LeftoverGuard::removeAll();
        std::_Exit(giveUp(seconds));
    });
    CollectJob job(table, feeds, window, cancel, command.indexUrl);
    {
        const auto progress = progressFor(command, table);
        job.run();
    }
    if (deadline.passed())
        return giveUp(seconds);
    // What the window would say in its boxes, in the command's words.
    if (job.reachedBounds())
        complain(
            CollectText::tr("too many offers: only the first %1 were collected").arg(table.rowCount() - 1));
    if (job.indexFailure().failed()) {
        complain(CollectText::tr("cannot read the flash-sale index page %1: %2")
                     .arg(RawArguments::text(job.indexFailure().shownAddress()),
                          Reasons::ofFetch(job.indexFailure())));
        return IndexUnreadable;
    }
    // Without this a marketplace out of reach would look like a day without offers.
    if (job.feedsFailure().failed()) {
        complain(CollectText::tr("cannot read any of the feeds that the index page names, such as %1: %2")
                     .arg(RawArguments::text(job.feedsFailure().shownAddress()),
                          Reasons::ofFetch(job.feedsFailure())));
        return IndexUnreadable;
    }
    if (chosen)
        ChosenOffers::keepOnly(table, *chosen);
    const int terminal = Console::openTerminal(command.outputPath);
    const auto closeTerminal = qScopeGuard([terminal] {
        if (terminal >= 0)
            close(terminal);
    });
    const bool toTerminal = terminal >= 0 || (command.outputPath.isEmpty() && isatty(STDOUT_FILENO));
    const QByteArrayList output = forOutput(render(command.format, table, cancel), command, toTerminal);
    // A rendering cut short by the deadline is no table to write.
    if (deadline.passed())
        return giveUp(seconds);
    const int status = writeOrComplain(output, command.outputPath, terminal, &cancel);
    return status == TimedOut ? giveUp(seconds) : status;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any thread starts: an interrupted run leaves no temporary file.
    LeftoverGuard::installSignalHandlers();
    // Names and addresses are taken as the bytes typed, before anything reads them as text.
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    // The locale's encoding for what people read; the application object holds the translations.
    std::setlocale(LC_ALL, "");
    const QCoreApplication application(argc, argv);
    useLocaleLanguage();
    const CollectCommand command = parseCollectCommand(arguments, TESSARINE_INDEX_URL);
    switch (command.action) {
    case CollectCommand::Action::Help:
        return writeOrComplain({Console::forStream(collectHelp(TESSARINE_INDEX_URL), STDOUT_FILENO)}, {});
    case CollectCommand::Action::Version:
        return writeOrComplain(
            {Console::forStream(collectVersion(QStringLiteral(TESSARINE_VERSION)), STDOUT_FILENO)}, {});
    case CollectCommand::Action::BadUsage:
        complain(command.error);
        std::fputs(
            Console::forStream(collectUsage() + CollectText::tr("Try '%1 --help' for more information.\n")
                                                    .arg(QStringLiteral("tessarine-collect")),
                               STDERR_FILENO)
                .constData(),
            stderr);
        return BadUsage;
    case CollectCommand::Action::Collect:
        break;
    }
    return collect(command);
}
