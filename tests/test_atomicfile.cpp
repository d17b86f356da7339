#include "ExportTargets.h"
#include "UnprivilegedUser.h"
#include "core/CancelToken.h"
#include "files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

using testing::TargetKind;

Q_DECLARE_METATYPE(TargetKind)

class TestAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void aCancelledWriteKeepsTheEarlierFile();
    void eachKindOfTargetIsWrittenAsCpWould_data();
    void eachKindOfTargetIsWrittenAsCpWould();
    void aSignalDuringTheWriteLeavesNoTemporary_data();
    void aSignalDuringTheWriteLeavesNoTemporary();
};

namespace {

QStringList entriesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Ends a child process the test started, also when the test fails early.
struct ChildProcess
{
    ~ChildProcess()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
};

} // namespace

// The window closes while an export is written: the earlier file stays and nothing is left beside it.
void TestAtomicFile::aCancelledWriteKeepsTheEarlierFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("export.txt");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("earlier") == 7);
    old.close();
    CancelToken cancel;
    cancel.cancel();
    QString reason;
    QVERIFY(!writeFileAtomically(path, QByteArrayList{QByteArray(4096, 'a'), QByteArray(4096, 'b')}, reason,
                                 &cancel));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("earlier"));
    QCOMPARE(entriesIn(folder.path()), QStringList{"export.txt"});
}

void TestAtomicFile::eachKindOfTargetIsWrittenAsCpWould_data()
{
    QTest::addColumn<TargetKind>("kind");
    QTest::addColumn<QString>("reason"); // empty when the write succeeds
    QTest::addColumn<bool>("readBack");  // the bytes can be read where they went

    QTest::newRow("a regular file is replaced by the whole export") << TargetKind::RegularFile << "" << true;
    QTest::newRow("a read-only file is kept and the user told")
        << TargetKind::ReadOnlyFile << "没有权限" << false;
    QTest::newRow("a link's file is replaced and the link stays") << TargetKind::LinkToFile << "" << true;
    QTest::newRow("a dangling link creates its target") << TargetKind::DanglingLink << "" << true;
    QTest::newRow("a FIFO's reader gets every byte") << TargetKind::FifoWithReader << "" << true;
    QTest::newRow("a copy of /dev/null takes the bytes and stays a device")
        << TargetKind::NullDeviceCopy << "" << false;
    QTest::newRow("a copy of /dev/full says the disk is full and stays a device")
        << TargetKind::FullDeviceCopy << "磁盘已满" << false;
    QTest::newRow("a pipe's descriptor, as /dev/stdout in a pipeline, passes every byte on")
        << TargetKind::PipeDescriptor << "" << true;
    // The superuser may write the file; the file system still takes nothing there.
    QTest::newRow("/proc/version is not writable")
        << TargetKind::ProcFile << (geteuid() == 0 ? "不可写入" : "没有权限") << false;
}

void TestAtomicFile::eachKindOfTargetIsWrittenAsCpWould()
{
    QFETCH(TargetKind, kind);
    QFETCH(QString, reason);
    QFETCH(bool, readBack);

    QTemporaryDir folder;
    testing::ExportTarget target(kind, folder.path());
    if (!target.failure.isEmpty())
        QSKIP(target.failure.constData());
    // More than a pipe holds, in several chunks.
    QByteArrayList chunks;
    for (char fill = 'a'; fill < 'q'; ++fill)
        chunks.append(QByteArray(64 * 1024 + 1, fill));

    QString said;
    {
        std::optional<testing::UnprivilegedUser> user;
        if (kind == TargetKind::ReadOnlyFile && !user.emplace().failure().isEmpty())
            QSKIP(user->failure().constData());
        QCOMPARE(writeFileAtomically(target.path, chunks, said), reason.isEmpty());
    }
    QCOMPARE(said, reason);
    if (readBack)
        QCOMPARE(target.arrived(), chunks.join());
    QVERIFY(target.keptItsKind());
}

void TestAtomicFile::aSignalDuringTheWriteLeavesNoTemporary_data()
{
    QTest::addColumn<bool>("withoutProc");
    QTest::newRow("an unnamed temporary") << false;
    // Without /proc an unnamed file cannot be linked in: the temporary has a name meanwhile.
    QTest::newRow("a hidden temporary, where /proc is not mounted") << true;
}

// A command-line run stopped with Ctrl+C or by a schedule's timeout while it writes its file.
void TestAtomicFile::aSignalDuringTheWriteLeavesNoTemporary()
{
    QFETCH(bool, withoutProc);
    QTemporaryDir folder;
    const QString path = folder.filePath("export");
    ChildProcess child;
    child.pid = fork();
    QVERIFY(child.pid >= 0);
    if (child.pid == 0) {
        // As in a program of its own: the test framework catches SIGTERM to report it.
        std::signal(SIGTERM, SIG_DFL);
        if (withoutProc &&
            (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount("tmpfs", "/proc", "tmpfs", 0, nullptr) != 0))
            _exit(77);
        const QByteArrayList chunks(16, QByteArray(1 << 20, 'x'));
        for (QString reason;;)
            writeFileAtomically(path, chunks, reason);
    }

    // Signalled once the writing shows in the folder: a temporary with a name, or a file written.
    // Where the file system links an unnamed temporary without /proc (as for root), a name shows
    // only for a moment between its link and its rename, so any entry counts.
    int status = 0;
    bool ended = false;
    const auto writing = [&] {
        ended = ended || waitpid(child.pid, &status, WNOHANG) == child.pid;
        return ended || !entriesIn(folder.path()).isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(writing(), 50000);
    if (ended) {
        child.pid = -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
            QSKIP("this process may not mount a file system of its own");
        QFAIL("the writing process ended by itself");
    }
    QCOMPARE(kill(child.pid, SIGTERM), 0);
    QCOMPARE(waitpid(std::exchange(child.pid, -1), &status, 0) > 0, true);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    const QStringList entries = entriesIn(folder.path());
    QVERIFY2(entries.isEmpty() || entries == QStringList{"export"}, qPrintable(entries.join(' ')));
}

QTEST_APPLESS_MAIN(TestAtomicFile)
#include "test_atomicfile.moc"
