// tessarine-collect: the collection behind the window's 刷新, run from a shell, a script or a
// schedule, with the table written to standard output or a file.
#include "cli/CollectCommand.h"
#include "cli/ConsolePort.h"
#include "cli/JsonLines.h"
#include "cli/ProgressLine.h"
#include "collect/CollectJob.h"
#include "collect/FeedTable.h"
#include "core/CancelToken.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "core/TransferLoop.h"
#include "export/AtomicFile.h"
#include "export/TableRender.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

enum ExitStatus { Done = 0, BadUsage = 2, IndexUnreadable = 3, NotWritten = 4 };

const char *const Program = "tessarine-collect";

void complain(const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", Program, text.toUtf8().constData());
}

// The whole of `chunks`, or false with errno telling why not.
bool writeStandardOutput(const QByteArrayList &chunks)
{
    for (const QByteArray &bytes : chunks) {
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
            return false;
    }
    return std::fflush(stdout) == 0;
}

int writeOrComplain(const QByteArrayList &chunks, const QString &path)
{
    if (path.isEmpty()) {
        if (writeStandardOutput(chunks))
            return Done;
        complain(QStringLiteral("cannot write standard output: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return NotWritten;
    }
    QString reason;
    if (writeFileAtomically(path, chunks, reason))
        return Done;
    complain(QStringLiteral("cannot write %1: %2").arg(path, reason));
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

std::unique_ptr<ProgressLine> progressFor(const CollectCommand &command, const ItemTable &table)
{
    if (command.quiet || !isatty(STDERR_FILENO))
        return {};
    const quint64 fetchesBefore = fetchesEnded();
    return std::make_unique<ProgressLine>(stderr, [&table, fetchesBefore] {
        return QByteArray::number(fetchesEnded() - fetchesBefore) + " pages read, " +
               QByteArray::number(qMax(table.rowCount() - 1, 0)) + " offers found";
    });
}

int collect(const CollectCommand &command)
{
    ItemTable table;
    FeedTable feeds;
    ConsolePort window(command);
    const CancelToken cancel;
    CollectJob job(table, feeds, window, cancel, command.indexUrl);
    {
        const auto progress = progressFor(command, table);
        job.run();
    }
    // What the window would have shown in its boxes, the unreadable index page among them.
    for (const QByteArray &message : window.messages())
        complain(gbkToUnicode(message));
    if (!job.indexFailure().isEmpty())
        return IndexUnreadable;
    return writeOrComplain(render(command.format, table, cancel), command.outputPath);
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    const CollectCommand command = parseCollectCommand(arguments, TESSARINE_INDEX_URL);
    switch (command.action) {
    case CollectCommand::Action::Help:
        return writeOrComplain({collectHelp(TESSARINE_INDEX_URL).toUtf8()}, {});
    case CollectCommand::Action::Version:
        return writeOrComplain({collectVersion(QStringLiteral(TESSARINE_VERSION)).toUtf8()}, {});
    case CollectCommand::Action::BadUsage:
        complain(command.error);
        std::fprintf(stderr, "%sTry '%s --help' for more information.\n", collectUsage().toUtf8().constData(),
                     Program);
        return BadUsage;
    case CollectCommand::Action::Collect:
        break;
    }
    return collect(command);
}
