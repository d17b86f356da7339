#include "ExportTargets.h"
#include "UnprivilegedUser.h"
#include "core/CancelToken.h"
#include "files/AtomicFile.h"
#include "files/LeftoverGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <csignal>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

using testing::TargetKind;

Q_DECLARE_METATYPE(TargetKind)
Q_DECLARE_METATYPE(FileError::Kind)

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

// Whether the process holds a file in `folder` that has no name there: how an unnamed temporary
// shows among its descriptors.
bool unnamedTemporaryOpen(pid_t pid, const QString &folder)
{
    // Read one by one: a listing of the folder leaves out a link to a file without a name.
    for (int fd = 0; fd < 1024; ++fd) {
        const QByteArray descriptor = "/proc/" + QByteArray::number(pid) + "/fd/" + QByteArray::number(fd);
        char target[PATH_MAX];
        const ssize_t size = readlink(descriptor.constData(), target, sizeof target);
        const QString file = QFile::decodeName(QByteArray(target, size > 0 ? size : 0));
        if (file.startsWith(folder + "/#") && file.endsWith(" (deleted)"))
            return true;
    }
    return false;
}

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
    QCOMPARE(
        writeFileAtomically(path, QByteArrayList{QByteArray(4096, 'a'), QByteArray(4096, 'b')}, &cancel).kind,
        FileError::Cancelled);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("earlier"));
    QCOMPARE(entriesIn(folder.path()), QStringList{"export.txt"});
}

void TestAtomicFile::eachKindOfTargetIsWrittenAsCpWould_data()
{
    QTest::addColumn<TargetKind>("kind");
    QTest::addColumn<bool>("asOrdinaryUser"); // the superuser writes as the user nobody
    QTest::addColumn<FileError::Kind>("error");
    QTest::addColumn<bool>("readBack"); // the bytes can be read where they went

    QTest::newRow("a regular file is replaced by the whole export")
        << TargetKind::RegularFile << false << FileError::None << true;
    QTest::newRow("a read-only file is kept and the user told")
        << TargetKind::ReadOnlyFile << true << FileError::PermissionDenied << false;
    QTest::newRow("a file no one may write is kept from the superuser too")
        << TargetKind::ReadOnlyFile << false << FileError::PermissionDenied << false;
    QTest::newRow("a link's file is replaced and the link stays")
        << TargetKind::LinkToFile << false << FileError::None << true;
    QTest::newRow("a dangling link creates its target")
        << TargetKind::DanglingLink << false << FileError::None << true;
    QTest::newRow("a chain of links replaces the file at its end and every link stays")
        << TargetKind::LinkChain << false << FileError::None << true;
    QTest::newRow("a loop of links is refused and stays")
        << TargetKind::LinkLoop << false << FileError::LinkLoop << false;
    QTest::newRow("another user's link in a sticky folder is not followed")
        << TargetKind::ForeignLink << false << FileError::ForeignLink << false;
    QTest::newRow("a FIFO's reader gets every byte")
        << TargetKind::FifoWithReader << false << FileError::None << true;
    QTest::newRow("a copy of /dev/null takes the bytes and stays a device")
        << TargetKind::NullDeviceCopy << false << FileError::None << false;
    QTest::newRow("a copy of /dev/full says the disk is full and stays a device")
        << TargetKind::FullDeviceCopy << false << FileError::DiskFull << false;
    QTest::newRow("a pipe's descriptor, as /dev/stdout in a pipeline, passes every byte on")
        << TargetKind::PipeDescriptor << false << FileError::None << true;
    QTest::newRow("a descriptor open for appending adds to its file, as >> does")
        << TargetKind::AppendingDescriptor << false << FileError::None << true;
    QTest::newRow("a descriptor past a header writes after it and moves on, as > does")
        << TargetKind::DescriptorAfterHeader << false << FileError::None << true;
    // No one may write it; the file system would take nothing there anyway.
    QTest::newRow("/proc/version is not writable")
        << TargetKind::ProcFile << false << FileError::PermissionDenied << false;
}

void TestAtomicFile::eachKindOfTargetIsWrittenAsCpWould()
{
    QFETCH(TargetKind, kind);
    QFETCH(bool, asOrdinaryUser);
    QFETCH(FileError::Kind, error);
    QFETCH(bool, readBack);

    QTemporaryDir folder;
    testing::ExportTarget target(kind, folder.path());
    if (!target.failure.isEmpty())
        QSKIP(target.failure.constData());
    // More than a pipe holds, in several chunks.
    QByteArrayList chunks;
    for (char fill = 'a'; fill < 'q'; ++fill)
        chunks.append(QByteArray(64 * 1024 + 1, fill));

    FileError said;
    {
        std::optional<testing::UnprivilegedUser> user;
        if (asOrdinaryUser && !user.emplace().failure().isEmpty())
            QSKIP(user->failure().constData());
        said = writeFileAtomically(target.path, chunks);
    }
    QCOMPARE(said.kind, error);
    if (readBack)
        QCOMPARE(target.arrived(), chunks.join());
    QVERIFY(target.keptItsKind());
}

void TestAtomicFile::aSignalDuringTheWriteLeavesNoTemporary_data()
{
    QTest::addColumn<bool>("withoutProc");
    // No handler runs for SIGKILL: the temporary must have had no name to leave.
    QTest::newRow("an unnamed temporary leaves nothing even when the writer is killed") << false;
    // Without /proc an unnamed file cannot be linked in: the temporary has a name meanwhile, which
    // the handler removes.
    QTest::newRow("a hidden temporary, where /proc is not mounted, is removed on SIGTERM") << true;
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
        LeftoverGuard::installSignalHandlers();
        if (withoutProc &&
            (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount("tmpfs", "/proc", "tmpfs", 0, nullptr) != 0))
            _exit(77);
        const QByteArrayList chunks(16, QByteArray(1 << 20, 'x'));
        for (;;)
            writeFileAtomically(path, chunks);
    }

    int status = 0;
    bool ended = false;
    const auto endedByItself = [&] {
        ended = ended || waitpid(child.pid, &status, WNOHANG) == child.pid;
        return ended;
    };
    if (withoutProc) {
        // Signalled once the writing shows in the folder: a temporary with a name, or a file written.
        QTRY_VERIFY_WITH_TIMEOUT(endedByItself() || !entriesIn(folder.path()).isEmpty(), 50000);
    } else {
        // Caught, stopped, with its temporary open and unnamed: nothing in the folder but the file.
        // QTRY_ asks once more after success: a stopped child is not stopped again.
        bool caught = false;
        const auto caughtWritingUnnamed = [&] {
            if (caught || endedByItself() || kill(child.pid, SIGSTOP) != 0 ||
                waitpid(child.pid, &status, WUNTRACED) != child.pid)
                return true;
            const QStringList names = entriesIn(folder.path());
            caught = unnamedTemporaryOpen(child.pid, folder.path()) &&
                     (names.isEmpty() || names == QStringList{"export"});
            if (!caught)
                kill(child.pid, SIGCONT);
            return caught;
        };
        QTRY_VERIFY_WITH_TIMEOUT(caughtWritingUnnamed(), 50000);
    }
    if (ended) {
        child.pid = -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
            QSKIP("this process may not mount a file system of its own");
        QFAIL("the writing process ended by itself");
    }
    const int signal = withoutProc ? SIGTERM : SIGKILL;
    QCOMPARE(kill(child.pid, signal), 0);
    QCOMPARE(waitpid(std::exchange(child.pid, -1), &status, 0) > 0, true);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    const QStringList entries = entriesIn(folder.path());
    QVERIFY2(entries.isEmpty() || entries == QStringList{"export"}, qPrintable(entries.join(' ')));
}

QTEST_APPLESS_MAIN(TestAtomicFile)
#include "test_atomicfile.moc"
