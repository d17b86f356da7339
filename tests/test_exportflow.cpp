/*
 * Drives ExportFlow through a fake ExportUi that answers the save dialog from its fields and
 * records each report, then checks the file on disk against the reports. Cases cover a table
 * holding only its header, a cancel, a table changed while the dialog is open, and replacement in
 * folders with and without write access. They also cover write failures forced by permissions, a
 * file size limit or a small tmpfs, shutdown during a long export, and targets that are links,
 * FIFOs, devices or proc files. Restore chains the undo steps for permissions, limits and mounts
 * so they run even when a test ends early.
 */
#include "ExportSampleTable.h"
#include "ExportTargets.h"
#include "UnprivilegedUser.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "export/ExportFlow.h"
#include "export/ExportUi.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stands in for the window: askSavePath answers at once from answer and chosenType, and reports
// arrive as short byte strings that the tests compare whole.
class FakeExportUi : public ExportUi
{
public:
    // Runs whileAsked after recording the offered types and before answering, so a test can change
    // the table while the dialog counts as open.
    std::optional<Choice> askSavePath(const std::vector<ExportFormat> &formats) override
    {
        offered.append(formats);
        if (whileAsked)
            whileAsked();
        if (!answer)
            return std::nullopt;
        return Choice{*answer, chosenType};
    }
    // What the export says is kept as its kind, a failure as the path and the kind; the window
    // words them.
    void showOutcome(Outcome outcome) override
    {
        record(outcome == Outcome::Exported ? "exported" : "no data");
    }
    void showWriteFailure(const QString &path, const FileError &error) override
    {
        record(failure(path, error.kind));
    }
    // Builds the same text that showWriteFailure records, so a test can form the expected message
    // from the path and the kind it expects, with the kind written as its number.
    static QByteArray failure(const QString &path, FileError::Kind kind)
    {
        return "failed: " + QFile::encodeName(path) + ": " + QByteArray::number(kind);
    }
    // Returns a copy taken under the lock, so the test reads a whole list while the export thread
    // may still append.
    QByteArrayList messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

    std::optional<QString> answer;            // the path the user confirms, nullopt for cancel
    int chosenType = 0;                       // the file type chosen in the dialog
    std::function<void()> whileAsked;         // what happens while the dialog is open
    QList<std::vector<ExportFormat>> offered; // the file types of each dialog

private:
    void record(const QByteArray &message)
    {
        std::lock_guard lock(m_mutex);
        m_messages.append(message);
    }

    mutable std::mutex m_mutex;
    QByteArrayList m_messages; // guarded by m_mutex: they come from the exports' thread
};

// The text button offers two file types, so chosenType 0 picks text and 1 picks CSV; the HTML
// button offers only one.
const std::vector<ExportFormat> TextButton{ExportFormat::Text, ExportFormat::Csv};
const std::vector<ExportFormat> HtmlButton{ExportFormat::Html};

// A click on an export button, and the export it starts carried to its end.
void runExport(const ItemTable &table, FakeExportUi &ui, const std::vector<ExportFormat> &fileTypes)
{
    // waitUntilDone makes the click synchronous: once it returns, every report has been recorded
    // and the file is in its final state.
    ExportFlow flow(table, ui);
    flow.run(fileTypes);
    flow.waitUntilDone();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so a missing file shows up as a mismatch
    // in the comparison rather than as an error here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // QVERIFY and QCOMPARE return from this helper only, so the calling test keeps running after a
    // failure here.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList filesIn(const QString &folder)
{
    // Hidden and system entries are listed too, so a leftover temporary file beside the target
    // shows up in the comparisons.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Undoes a test's damage to the process or the folder, also when the test fails early.
struct Restore
{
    // Runs the whole undo chain once when the Restore leaves scope; a test that has already run it
    // clears undo so that it does not run twice.
    ~Restore()
    {
        if (undo)
            undo();
    }
    std::function<void()> undo;
};

enum class Failure { ReadOnlyFile, FileSizeLimit, FullDisk };

constexpr QFile::Permissions ReadOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions Traversable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
constexpr QFile::Permissions Writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;

// Sets the permissions until `restore` runs; open to every user, so that a test that leaves
// the superuser still reaches the folder.
void setPermissionsFor(Restore &restore, const QString &path, QFile::Permissions permissions)
{
    // The previous permissions are read first so the undo can put them back exactly.
    const auto previous = QFile::permissions(path);
    QFile::setPermissions(path, permissions);
    // The new step wraps the earlier undo and runs before it, so changes are undone newest first,
    // for example a folder's permissions before the file's set earlier.
    restore.undo = [path, previous, undo = std::move(restore.undo)] {
        QFile::setPermissions(path, previous);
        if (undo)
            undo();
    };
}

// Makes writes beyond 4 KiB fail with EFBIG, as a full disk fails them with ENOSPC; it works
// for every user and needs no mount.
void limitFileSizeFor(Restore &restore)
{
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    // Only the soft limit drops to 4096 bytes; the hard limit is unchanged, so the undo can raise
    // the soft limit back.
    limited.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    restore.undo = [previous, previousHandler, undo = std::move(restore.undo)] {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        if (undo)
            undo();
    };
}

// A small file system of its own under `folder`, full once a few pages are written; empty when
// this process may not mount one.
QByteArray mountSmallDisk(Restore &restore, const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // A refused mount returns a reason that the caller turns into a skip; an empty result means
    // the file system is mounted over the folder.
    if (mount("tmpfs", path.constData(), "tmpfs", 0, "size=64k,mode=0777") != 0)
        return "this process may not mount a file system";
    // Unlike the other helpers, this one runs the earlier undo before its own step; MNT_DETACH
    // detaches the file system even while something in it is still open.
    restore.undo = [path, undo = std::move(restore.undo)] {
        if (undo)
            undo();
        umount2(path.constData(), MNT_DETACH);
    };
    return {};
}

// A table whose export is well beyond the file size limit above.
void fillLargeTable(ItemTable &table)
{
    // After the sample rows come 500 rows with 100-byte names, so the names alone come to 50,000
    // bytes against the 4096-byte limit.
    fillSampleTable(table);
    for (int row = 0; row < 500; ++row)
        table.insertRow(QByteArray(100, 'n'), table.rowCount());
}

} // namespace

using testing::TargetKind;

// These declarations let the enums and the format list serve as test data columns read back with
// QFETCH.
Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(TargetKind)
Q_DECLARE_METATYPE(FileError::Kind)
Q_DECLARE_METATYPE(std::vector<ExportFormat>)

class TestExportFlow : public QObject
{
    Q_OBJECT

private slots:
    void headerRowAloneShowsNoDataWithoutADialog_data();
    void headerRowAloneShowsNoDataWithoutADialog();
    void exportReplacesTheWholeFileAndReportsSuccess_data();
    void exportReplacesTheWholeFileAndReportsSuccess();
    void cancellingTheDialogTouchesNothing();
    void rowsAddedWhileTheDialogIsOpenAreExported();
    void aTableEmptiedWhileTheDialogIsOpenLeavesTheFileAlone();
    void aFailedWriteKeepsTheOldFileAndSaysWhy_data();
    void aFailedWriteKeepsTheOldFileAndSaysWhy();
    void closingFinishesAConfirmedExport_data();
    void closingFinishesAConfirmedExport();
    void closingEndsAnExportThatAStalledReaderHolds();
    void eachKindOfTargetGetsTheExportAsCpWouldWriteIt_data();
    void eachKindOfTargetGetsTheExportAsCpWouldWriteIt();
};

void TestExportFlow::headerRowAloneShowsNoDataWithoutADialog_data()
{
    QTest::addColumn<std::vector<ExportFormat>>("button");
    QTest::newRow("text export") << TextButton;
    QTest::newRow("HTML export") << HtmlButton;
}

void TestExportFlow::headerRowAloneShowsNoDataWithoutADialog()
{
    QFETCH(std::vector<ExportFormat>, button);
    ItemTable table;
    table.writeHeader();
    FakeExportUi ui;
    runExport(table, ui, button);

    // offered stays empty because askSavePath was never called, and the only report is no data.
    QVERIFY(ui.offered.isEmpty());
    QCOMPARE(ui.messages(), QByteArrayList{"no data"});
}

void TestExportFlow::exportReplacesTheWholeFileAndReportsSuccess_data()
{
    QTest::addColumn<std::vector<ExportFormat>>("button");
    QTest::addColumn<int>("chosenType");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("folderWritable");

    ItemTable sample;
    fillSampleTable(sample);
    QTest::newRow("text export over a longer file")
        << TextButton << 0 << readTestData("export_small.txt") << true;
    // The CSV expectation comes from exportFile on the same sample table, not from stored test
    // data.
    QTest::newRow("CSV export, the text button's second file type")
        << TextButton << 1 << exportFile(sample, ExportFormat::Csv) << true;
    QTest::newRow("HTML export over a longer file")
        << HtmlButton << 0 << readTestData("export_small.html") << true;
    // The user may write the file but make no new file beside it, so no temporary file can be
    // renamed over it: the file itself is emptied and written.
    QTest::newRow("text export in a folder without write access, the file rewritten in place")
        << TextButton << 0 << readTestData("export_small.txt") << false;
    QTest::newRow("HTML export in a folder without write access, the file rewritten in place")
        << HtmlButton << 0 << readTestData("export_small.html") << false;
}

void TestExportFlow::exportReplacesTheWholeFileAndReportsSuccess()
{
    QFETCH(std::vector<ExportFormat>, button);
    QFETCH(int, chosenType);
    QFETCH(QByteArray, expected);
    QFETCH(bool, folderWritable);

    QTemporaryDir folder;
    const QString path = folder.filePath("export");
    // The old file is 100,000 bytes of 'x', longer than any expected export, so an exact match
    // shows that the old tail was cut off.
    writeFile(path, QByteArray(100000, 'x'));
    ItemTable table;
    fillSampleTable(table);
    FakeExportUi ui;
    ui.answer = path;
    ui.chosenType = chosenType;
    if (folderWritable) {
        runExport(table, ui, button);
    } else {
        Restore restore;
        // The file stays writable while the folder loses write access, so no new file can be made
        // beside it.
        setPermissionsFor(restore, path, ReadOnly | Writable);
        setPermissionsFor(restore, folder.path(), ReadOnly | Traversable);
        // The user is declared after restore, so the unprivileged scope ends before the
        // permissions are put back.
        const testing::UnprivilegedUser user;
        // A process that cannot switch user skips here; restore still puts the permissions back as
        // it leaves scope.
        if (!user.failure().isEmpty())
            QSKIP(user.failure().constData());
        runExport(table, ui, button);
    }

    // Exactly one dialog was shown, and it offered the clicked button's file types.
    QCOMPARE(ui.offered, QList<std::vector<ExportFormat>>{button});
    QCOMPARE(readFile(path), expected);
    // Only the target remains, so no temporary file was left behind on either route.
    QCOMPARE(filesIn(folder.path()), QStringList{"export"});
    QCOMPARE(ui.messages(), QByteArrayList{"exported"});
}

void TestExportFlow::cancellingTheDialogTouchesNothing()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("old.txt");
    writeFile(path, "old content");
    ItemTable table;
    fillSampleTable(table);
    FakeExportUi ui;
    // ui.answer is left unset, so askSavePath returns nullopt, which the flow takes as a cancel.
    runExport(table, ui, TextButton);

    // The dialog was shown once, and a cancel reports nothing at all.
    QCOMPARE(ui.offered.size(), 1);
    QVERIFY(ui.messages().isEmpty());
    QCOMPARE(readFile(path), QByteArray("old content"));
    QCOMPARE(filesIn(folder.path()), QStringList{"old.txt"});
}

void TestExportFlow::rowsAddedWhileTheDialogIsOpenAreExported()
{
    QTemporaryDir folder;
    ItemTable table;
    fillSampleTable(table);
    FakeExportUi ui;
    ui.answer = folder.filePath("late.txt");
    // The row is added at the table's end while the dialog is open.
    ui.whileAsked = [&table] { table.insertRow("23:59", table.rowCount()); };
    runExport(table, ui, TextButton);

    // The row appears at the file's end numbered 4, so the rows are read after the dialog closes
    // rather than when the button is clicked.
    QVERIFY(readFile(*ui.answer)
                .endsWith("\r\n4" +
                          GBK(". 时间：23:59  名称：  秒杀价格：  来源：  手机秒杀：  总库存：  详细地址：") +
                          "\r\n"));
    QCOMPARE(ui.messages(), QByteArrayList{"exported"});
}

void TestExportFlow::aTableEmptiedWhileTheDialogIsOpenLeavesTheFileAlone()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("kept.html");
    writeFile(path, "earlier export");
    ItemTable table;
    fillSampleTable(table);
    FakeExportUi ui;
    ui.answer = path;
    // This leaves only the header row, so once the dialog closes there is nothing to export.
    ui.whileAsked = [&table] {
        table.resetTable();
        table.setRowCount(1);
    };
    runExport(table, ui, HtmlButton);

    // The earlier bytes stay and the report is no data, so the empty table is found after the
    // dialog and before anything is written.
    QCOMPARE(readFile(path), QByteArray("earlier export"));
    QCOMPARE(ui.messages(), QByteArrayList{"no data"});
}

void TestExportFlow::aFailedWriteKeepsTheOldFileAndSaysWhy_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<FileError::Kind>("error");
    // Each row gives how the write is made to fail, whether the folder allows a new file beside
    // the target, and the kind the failure report must carry.
    QTest::newRow("a read-only file in a folder without write access")
        << Failure::ReadOnlyFile << false << FileError::PermissionDenied;
    QTest::newRow("a read-only file") << Failure::ReadOnlyFile << true << FileError::PermissionDenied;
    QTest::newRow("a file size limit the new file would pass")
        << Failure::FileSizeLimit << true << FileError::TooLarge;
    QTest::newRow("a file size limit, the file rewritten in place")
        << Failure::FileSizeLimit << false << FileError::TooLarge;
    QTest::newRow("a disk that fills up during the write")
        << Failure::FullDisk << true << FileError::DiskFull;
    QTest::newRow("a full disk, the file rewritten in place")
        << Failure::FullDisk << false << FileError::DiskFull;
}

void TestExportFlow::aFailedWriteKeepsTheOldFileAndSaysWhy()
{
    QFETCH(Failure, failure);
    QFETCH(bool, folderWritable);
    QFETCH(FileError::Kind, error);

    QTemporaryDir folder;
    // Declared before any mount, so the mount, the permissions and the limit all join one undo
    // chain.
    Restore restore;
    if (failure == Failure::FullDisk) {
        // Only the full-disk rows mount, and they skip where mounting is refused.
        const QByteArray refused = mountSmallDisk(restore, folder.path());
        if (!refused.isEmpty())
            QSKIP(refused.constData());
    }
    const QString path = folder.filePath("export.html");
    const QByteArray old = "the earlier export, which must survive";
    writeFile(path, old);
    ItemTable table;
    fillLargeTable(table);
    FakeExportUi ui;
    ui.answer = path;

    // Only the read-only rows take write permission from the file; the other rows keep it
    // writable, so their failure comes from the limit or the disk.
    const bool fileWritable = failure != Failure::ReadOnlyFile;
    setPermissionsFor(restore, path, fileWritable ? ReadOnly | Writable : ReadOnly);
    // Without write access to the folder no temporary file can be made, so the rows with false go
    // through the in-place rewrite.
    setPermissionsFor(restore, folder.path(),
                      folderWritable ? ReadOnly | Writable | Traversable : ReadOnly | Traversable);
    // The limit is set after old has been written, so only the export is held to 4096 bytes.
    if (failure == Failure::FileSizeLimit)
        limitFileSizeFor(restore);
    {
        const testing::UnprivilegedUser user;
        if (!user.failure().isEmpty())
            QSKIP(user.failure().constData());
        runExport(table, ui, HtmlButton);
    }

    // Even after an in-place rewrite fails, the old bytes must be whole.
    QCOMPARE(readFile(path), old);
    QCOMPARE(filesIn(folder.path()), QStringList{"export.html"});
    // Exactly one report is expected: the failure text naming the path and the expected kind.
    QCOMPARE(ui.messages(), QByteArrayList{FakeExportUi::failure(path, error)});
    // Undoes the limit, the permissions and the mount now, then clears undo so the destructor does
    // not run them again.
    restore.undo();
    restore.undo = nullptr;
}

void TestExportFlow::closingFinishesAConfirmedExport_data()
{
    QTest::addColumn<int>("boundMs");
    QTest::newRow("within the bound the confirmed file is finished") << 30000;
    QTest::newRow("past the bound the earlier file stays, or the new one is whole") << 0;
}

void TestExportFlow::closingFinishesAConfirmedExport()
{
    QFETCH(int, boundMs);
    QTemporaryDir folder;
    ItemTable table;
    fillSampleTable(table);
    // Long enough to be still rendering when the window closes.
    for (int row = 0; row < 20000; ++row)
        table.insertRow(QByteArray(40, 'n'), table.rowCount());
    // A complete export of the same table, made first, gives the bytes that a finished export must
    // match.
    FakeExportUi reference;
    reference.answer = folder.filePath("reference.txt");
    runExport(table, reference, TextButton);
    const QByteArray whole = readFile(*reference.answer);

    const QString path = folder.filePath("export.txt");
    writeFile(path, "earlier");
    FakeExportUi ui;
    ui.answer = path;
    ExportFlow flow(table, ui);
    flow.run(TextButton);
    // shutdown waits up to boundMs for the running export and returns whether it finished; with
    // 30,000 ms it must finish, with 0 ms it may not.
    const bool finished = flow.shutdown(std::chrono::milliseconds(boundMs));
    const QByteArray written = readFile(path);
    if (boundMs > 0) {
        QVERIFY(finished);
        QCOMPARE(written, whole);
    } else {
        // With no time to finish, the file holds either its earlier content or the whole export,
        // never part of it.
        QVERIFY(written == whole || written == "earlier");
    }
    // No temporary file is left behind, whichever way the shutdown went.
    QCOMPARE(filesIn(folder.path()), (QStringList{"export.txt", "reference.txt"}));
}

// A FIFO whose reader opened it and never reads: past the bound the program still ends.
void TestExportFlow::closingEndsAnExportThatAStalledReaderHolds()
{
    QTemporaryDir folder;
    const QByteArray fifo = QFile::encodeName(folder.filePath("stalled"));
    QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
    // The read end is opened non-blocking so that the open does not wait for a writer, and the
    // FIFO has a reader before the export opens it.
    const int reader = open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    // The reader stays open and unread until the test ends, so the writer blocks once the pipe is
    // full.
    const auto closeReader = qScopeGuard([reader] { close(reader); });
    ItemTable table;
    fillSampleTable(table);
    // Far more than the FIFO holds.
    for (int row = 0; row < 20000; ++row)
        table.insertRow(QByteArray(40, 'n'), table.rowCount());
    FakeExportUi ui;
    ui.answer = QFile::decodeName(fifo);
    ExportFlow flow(table, ui);
    flow.run(TextButton);
    // The export has reached the FIFO.
    QTRY_VERIFY_WITH_TIMEOUT(
        [reader] {
            int waiting = 0;
            // FIONREAD gives the bytes waiting in the FIFO; any at all means the export has
            // started writing to it.
            return ioctl(reader, FIONREAD, &waiting) == 0 && waiting > 0;
        }(),
        60000);

    // With 100 ms and a writer blocked on a full pipe, shutdown must give up and return false
    // rather than wait.
    QVERIFY(!flow.shutdown(std::chrono::milliseconds(100)));
    // Closing says nothing more: the window is gone.
    QCOMPARE(ui.messages(), QByteArrayList{});
}

void TestExportFlow::eachKindOfTargetGetsTheExportAsCpWouldWriteIt_data()
{
    QTest::addColumn<TargetKind>("kind");
    // The error column is the kind the report must name; None means the export must report
    // success.
    QTest::addColumn<FileError::Kind>("error");
    QTest::addColumn<bool>("readBack"); // the export can be read where it went

    QTest::newRow("a regular file is replaced") << TargetKind::RegularFile << FileError::None << true;
    QTest::newRow("a link's file is replaced and the link stays")
        << TargetKind::LinkToFile << FileError::None << true;
    QTest::newRow("a dangling link creates its target")
        << TargetKind::DanglingLink << FileError::None << true;
    QTest::newRow("another user's link in a sticky folder is refused")
        << TargetKind::ForeignLink << FileError::ForeignLink << false;
    QTest::newRow("a FIFO's reader gets the export") << TargetKind::FifoWithReader << FileError::None << true;
    QTest::newRow("a copy of /dev/null stays a device")
        << TargetKind::NullDeviceCopy << FileError::None << false;
    QTest::newRow("a copy of /dev/full says the disk is full")
        << TargetKind::FullDeviceCopy << FileError::DiskFull << false;
    QTest::newRow("a pipe's descriptor passes the export on")
        << TargetKind::PipeDescriptor << FileError::None << true;
    QTest::newRow("/proc/version is not writable")
        << TargetKind::ProcFile << FileError::PermissionDenied << false;
}

// The path confirmed in the save dialog names something other than a plain file.
void TestExportFlow::eachKindOfTargetGetsTheExportAsCpWouldWriteIt()
{
    QFETCH(TargetKind, kind);
    QFETCH(FileError::Kind, error);
    QFETCH(bool, readBack);

    QTemporaryDir folder;
    // ExportTarget builds the chosen kind of target at target.path, or sets failure when this
    // machine cannot build it.
    testing::ExportTarget target(kind, folder.path());
    if (!target.failure.isEmpty())
        QSKIP(target.failure.constData());
    ItemTable table;
    fillSampleTable(table);
    FakeExportUi ui;
    ui.answer = target.path;
    runExport(table, ui, TextButton);

    // None expects the success report; any other kind expects the failure text built from the
    // target's path.
    const QByteArray said =
        error == FileError::None ? QByteArray("exported") : FakeExportUi::failure(target.path, error);
    QCOMPARE(ui.messages(), QByteArrayList{said});
    // Only targets whose content can be read back are compared with the stored text export.
    if (readBack)
        QCOMPARE(target.arrived(), readTestData("export_small.txt"));
    // The target must still be the same kind of thing afterwards, for example a device stays a
    // device and a link stays a link.
    QVERIFY(target.keptItsKind());
}

QTEST_GUILESS_MAIN(TestExportFlow)
#include "test_exportflow.moc"
