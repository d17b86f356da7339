// One window per list: locks that a crash or another program left in the way, the socket's folder,
// callers and listeners that misbehave, and a data folder that is removed or cannot be made under
// a running window. Second starts run on a thread of their own while this one's event loop answers,
// and the program itself is started where its way out matters.
#include "ui/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A second start's result and its message, carried back from the worker thread so they can still
// be checked after that thread's SingleInstance is destroyed.
struct Outcome
{
    SingleInstance::Start start;
    QString message;
};

// A second start, on a thread of its own while the caller's event loop answers it.
Outcome secondStart(const QString &dataFolder)
{
    // std::launch::async forces a real thread. The second instance is built, started and destroyed
    // there, and only the returned values leave it. Its start can therefore block on calling the
    // window while this thread stays free to answer.
    auto second = std::async(std::launch::async, [dataFolder] {
        SingleInstance instance(dataFolder);
        const SingleInstance::Start start = instance.start();
        return Outcome{start, instance.message()};
    });
    // QTRY_VERIFY_WITH_TIMEOUT can only fail with a bare return, so it is wrapped in a void lambda
    // to let secondStart return a value. While it polls for up to 60000 ms it processes this
    // thread's events, which is how a first instance living here answers the call.
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(second.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
                                 60000);
    }();
    // The future is already ready here, so get() does not block; an exception thrown in the worker
    // would be rethrown here.
    return second.get();
}

// QDir::System is what makes socket files show up in the listing, and the pattern keeps only
// entries named tessarine-*.
QStringList sockets(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("tessarine-*")}, QDir::System);
}

// lstat rather than stat, so a symbolic link that points to a socket does not count. A path that
// does not exist gives false.
bool isSocket(const QString &path)
{
    struct stat seen = {};
    return ::lstat(QFile::encodeName(path).constData(), &seen) == 0 && S_ISSOCK(seen.st_mode);
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void aLockNoWindowHoldsIsTakenOver_data();
    void aLockNoWindowHoldsIsTakenOver();
    void aFolderInTheLocksPlaceIsNamed();
    void theSocketLivesInAFolderOfTheUsersAlone_data();
    void theSocketLivesInAFolderOfTheUsersAlone();
    void aFolderNotTheUsersAloneIsRefused_data();
    void aFolderNotTheUsersAloneIsRefused();
    void aFloodingListenerIsReadWithinABound();
    void aWindowThatCannotListenSaysSoAndIsNotWaitedFor();
    void aDataFolderRemovedUnderTheWindowStillLeadsToIt();
    void aDataFolderThatCannotBeMadeStillLeadsToTheWindow();
    void aStartWithAnotherRuntimeFolderFindsTheWindowThroughItsList();
    void theProgramEndsOrHandsOver_data();
    void theProgramEndsOrHandsOver();

private:
    // Resolves a name inside this test's own temporary home; for example, path("run") is
    // <home>/run.
    QString path(const QString &name) const { return m_home->filePath(name); }

    // Read once, before any init sets TMPDIR. QDir::tempPath follows TMPDIR, so reading it later
    // would nest each new home inside the previous one.
    QString m_temporary; // the host's, before the test names one of its own
    // Replaced by every init. Assigning a new QTemporaryDir destroys the old one, which removes
    // the previous home with its contents.
    std::unique_ptr<QTemporaryDir> m_home;
    // <home>/data/tessarine, the data folder given to SingleInstance unless a test builds its own.
    QString m_dataFolder;
};

void TestSingleInstance::initTestCase()
{
    m_temporary = QDir::tempPath();
}

void TestSingleInstance::init()
{
    // init runs before every test function and every data row, so each gets a fresh home;
    // QTemporaryDir replaces XXXXXX with random characters.
    m_home = std::make_unique<QTemporaryDir>(m_temporary + "/instance-XXXXXX");
    QVERIFY(m_home->isValid());
    // run stands in for the runtime folder, tmp for TMPDIR, and data/tessarine for the data
    // folder.
    for (const char *folder : {"run", "tmp", "data/tessarine"})
        QVERIFY(QDir(m_home->path()).mkpath(QString::fromLatin1(folder)));
    // run is set to 0700 so it counts as the user's alone; the mode mkpath gives would otherwise
    // depend on the umask.
    QVERIFY(QFile::setPermissions(path("run"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // The environment is set again for each test, which undoes any test that unset or changed
    // XDG_RUNTIME_DIR.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path("run")));
    qputenv("TMPDIR", QFile::encodeName(path("tmp")));
    m_dataFolder = path("data/tessarine");
}

void TestSingleInstance::aLockNoWindowHoldsIsTakenOver_data()
{
    QTest::addColumn<QString>("left"); // what stands at window.lock

    QTest::newRow("an empty lock is taken over") << "empty";
    QTest::newRow("a lock of random bytes is taken over") << "random";
    QTest::newRow("another host's lock of an earlier version is taken over") << "otherhost";
    QTest::newRow("a lock of one 200 MB line is taken over without reading it") << "huge";
    QTest::newRow("a dangling link is replaced") << "dangling";
    QTest::newRow("a link to another file is replaced, the file left as it is") << "elsewhere";
    QTest::newRow("a FIFO is replaced without waiting for a writer") << "fifo";
}

void TestSingleInstance::aLockNoWindowHoldsIsTakenOver()
{
    QFETCH(QString, left);
    // The lock lives directly in the data folder, beside the list.
    const QString lock = m_dataFolder + "/window.lock";
    // Known bytes in a file outside the data folder; reading them back later shows whether a link
    // was written through.
    const QByteArray elsewhere = "the user's own file\n";
    QFile precious(path("precious"));
    QVERIFY(precious.open(QIODevice::WriteOnly) && precious.write(elsewhere) == elsewhere.size());
    precious.close();
    QFile file(lock);
    if (left == "dangling") {
        // The link names a file that does not exist, so only the link itself stands at the lock's
        // path.
        QVERIFY(QFile::link(path("nowhere"), lock));
    } else if (left == "elsewhere") {
        QVERIFY(QFile::link(path("precious"), lock));
    } else if (left == "fifo") {
        // Opening a FIFO for reading blocks until a writer opens it, so a start that read this
        // lock would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (left == "random") {
            // 4096 bytes are filled as 4096 / 4 = 1024 random 32-bit words.
            QByteArray bytes(4096, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                                  bytes.size() / 4);
            QCOMPARE(file.write(bytes), bytes.size());
        } else if (left == "otherhost") {
            // Three lines naming a process, a program and a host other than this one.
            QVERIFY(file.write("4242\nTessarine\nelsewhere.example\n") > 0);
        } else if (left == "huge") {
            // resize sets the length to 200 * 1024 * 1024 = 209715200 bytes without this code
            // writing them.
            QVERIFY(file.resize(200 * 1024 * 1024));
        }
        file.close();
    }

    SingleInstance first(m_dataFolder);
    QCOMPARE(first.start(), SingleInstance::Start::First);
    QCOMPARE(first.message(), QString());
    // Whatever stood there, a plain file now holds the lock; a link was replaced rather than
    // followed.
    QVERIFY(QFileInfo(lock).isFile() && !QFileInfo(lock).isSymLink());
    QVERIFY(precious.open(QIODevice::ReadOnly));
    // The file a link pointed to is unchanged byte for byte.
    QCOMPARE(precious.readAll(), elsewhere);
    // The spy is set up before the second start so that its one forward request is counted. The
    // signal arrives while secondStart processes this thread's events.
    QSignalSpy forward(&first, &SingleInstance::forwardAsked);
    QCOMPARE(secondStart(m_dataFolder).start, SingleInstance::Start::HandedOver);
    QCOMPARE(forward.size(), 1);
}

void TestSingleInstance::aFolderInTheLocksPlaceIsNamed()
{
    const QString lock = m_dataFolder + "/window.lock";
    QVERIFY(QDir().mkpath(lock + "/kept"));
    SingleInstance first(m_dataFolder);
    QCOMPARE(first.start(), SingleInstance::Start::Blocked);
    // The message must name the path and tell the user what to do about it.
    QVERIFY2(first.message().contains(lock) && first.message().contains("move it away"),
             qPrintable(first.message()));
    QVERIFY(QFileInfo(lock + "/kept").isDir());
}

void TestSingleInstance::theSocketLivesInAFolderOfTheUsersAlone_data()
{
    QTest::addColumn<QByteArray>("runtime"); // XDG_RUNTIME_DIR, below the test's folder; empty: unset
    QTest::addColumn<bool>("open");          // others may enter it
    QTest::addColumn<QString>("used");       // the socket's folder, below the test's folder

    // The fallback folder under TMPDIR is named with the effective user id; for uid 1000 it is
    // tmp/tessarine-1000.
    const QString own = "tmp/tessarine-" + QString::number(::geteuid());
    QTest::newRow("the runtime folder when it is the user's alone") << QByteArray("run") << false << "run";
    QTest::newRow("without a runtime folder, a folder the user owns in the temporary folder")
        << QByteArray() << false << own;
    QTest::newRow("a runtime folder others may enter is passed over") << QByteArray("run") << true << own;
    // "run/" plus 90 r's puts 94 characters after the home's own path. Together with a socket
    // name, that exceeds the 108 bytes sun_path holds on Linux.
    QTest::newRow("a runtime folder too long for a socket's path is passed over")
        << QByteArray("run/").append(QByteArray(90, 'r')) << false << own;
}

void TestSingleInstance::theSocketLivesInAFolderOfTheUsersAlone()
{
    QFETCH(QByteArray, runtime);
    QFETCH(bool, open);
    QFETCH(QString, used);
    // An empty row removes the variable, so only the fallback under TMPDIR is left.
    if (runtime.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        QVERIFY(QDir(m_home->path()).mkpath(QString::fromLatin1(runtime)));
        // 0755 lets others enter the folder, 0700 does not.
        QVERIFY(::chmod(QFile::encodeName(path(QString::fromLatin1(runtime))).constData(),
                        open ? 0755 : 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path(QString::fromLatin1(runtime))));
    }
    SingleInstance first(m_dataFolder);
    QCOMPARE(first.start(), SingleInstance::Start::First);
    QCOMPARE(first.message(), QString());
    // Exactly one socket appears in the expected folder, and none in the filesystem root.
    QCOMPARE(sockets(path(used)).size(), 1);
    QVERIFY(sockets(QStringLiteral("/")).isEmpty());
    struct stat folder = {};
    QCOMPARE(::lstat(QFile::encodeName(path(used)).constData(), &folder), 0);
    // Whichever folder was chosen must end up with mode 0700 and be owned by the effective user.
    QCOMPARE(folder.st_mode & 0777, 0700u);
    QCOMPARE(folder.st_uid, ::geteuid());
    QCOMPARE(secondStart(m_dataFolder).start, SingleInstance::Start::HandedOver);
}

void TestSingleInstance::aFolderNotTheUsersAloneIsRefused_data()
{
    QTest::addColumn<QString>("made"); // what stands where the user's own folder belongs

    QTest::newRow("a folder another user made") << "another's";
    QTest::newRow("a folder of the user's that others may enter") << "open";
    QTest::newRow("a link to a folder of the user's") << "link";
}

void TestSingleInstance::aFolderNotTheUsersAloneIsRefused()
{
    QFETCH(QString, made);
    // Without a runtime folder, the fallback under tmp is the only choice, so whatever stands
    // there decides the outcome.
    qunsetenv("XDG_RUNTIME_DIR");
    const QString own = path("tmp/tessarine-" + QString::number(::geteuid()));
    if (made == "link") {
        // The link's target, run, is a 0700 folder of the user's, yet the start must still refuse,
        // so the link is not followed.
        QVERIFY(QFile::link(path("run"), own));
    } else {
        QVERIFY(QDir().mkdir(own));
        QCOMPARE(::chmod(QFile::encodeName(own).constData(), made == "open" ? 0777 : 0700), 0);
        // The "another's" row is first set to 0700, so only its owner differs. Giving it to uid +
        // 1 fails without privilege, and the row is then skipped rather than passed.
        if (made == "another's" &&
            ::chown(QFile::encodeName(own).constData(), ::geteuid() + 1, ::getegid()) != 0)
            QSKIP("only the superuser can give a folder to another user");
    }
    SingleInstance first(m_dataFolder);
    QCOMPARE(first.start(), SingleInstance::Start::Blocked);
    QVERIFY2(first.message().contains(own), qPrintable(first.message()));
    // No socket is made in the refused folder or in the folder the link points to.
    QVERIFY(sockets(own).isEmpty() && sockets(path("run")).isEmpty());
}

// Whatever listens where the window should answers with bytes without end: the caller reads a few
// and hangs up, so the listener can only fill the socket's buffer.
void TestSingleInstance::aFloodingListenerIsReadWithinABound()
{
    QString socket;
    {
        // A first window started and ended only to learn the socket's path.
        SingleInstance ended(m_dataFolder);
        QCOMPARE(ended.start(), SingleInstance::Start::First);
        // value(0) gives an empty name, not a crash, if no socket was listed.
        socket = path("run/") + sockets(path("run")).value(0);
    }
    // The new window's socket is expected at the same path: it is removed there and the test's own
    // listener takes its place.
    SingleInstance first(m_dataFolder);
    QCOMPARE(first.start(), SingleInstance::Start::First);
    QVERIFY(QFile::remove(socket));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socket);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    QCOMPARE(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    QCOMPARE(::listen(listener, 4), 0);
    qint64 written = 0;
    // written is read only after join, so the thread and the test never touch it at the same time.
    std::thread flood([listener, &written] {
        pollfd calling{listener, POLLIN, 0};
        // If nobody calls within 60 s, the thread ends without sending anything.
        if (::poll(&calling, 1, 60000) != 1)
            return;
        const int caller = ::accept(listener, nullptr, nullptr);
        // 1 MiB chunks are sent until send fails, which happens once the caller closes its end.
        // MSG_NOSIGNAL turns that into an error return instead of a SIGPIPE that would end the
        // test process.
        const QByteArray chunk(1 << 20, 'x');
        for (ssize_t sent;
             (sent = ::send(caller, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL)) > 0;)
            written += sent;
        ::close(caller);
    });
    const Outcome second = secondStart(m_dataFolder);
    flood.join();
    ::close(listener);
    // A stream of bytes is not taken as the window's answer.
    QCOMPARE(second.start, SingleInstance::Start::NoAnswer);
    // written counts everything the kernel accepted, buffers included, so the bound is loose: 16
    // << 20 is 16777216 bytes.
    QVERIFY2(written < 16 << 20, qPrintable(QString::number(written)));
}

// A socket that cannot be made (a folder of its name) leaves the window running, says so, and a
// second start says why it cannot call it rather than waiting for an answer.
void TestSingleInstance::aWindowThatCannotListenSaysSoAndIsNotWaitedFor()
{
    QString socket;
    {
        SingleInstance ended(m_dataFolder);
        QCOMPARE(ended.start(), SingleInstance::Start::First);
        socket = path("run/") + sockets(path("run")).value(0);
    }
    // The ended window may have removed its socket already, so a missing file passes too.
    QVERIFY(QFile::remove(socket) || !QFile::exists(socket));
    // A folder by the socket's name keeps the new window from making its socket there.
    QVERIFY(QDir().mkdir(socket));
    SingleInstance first(m_dataFolder);
    // The window still starts as First, and only its message reports that it cannot be called.
    QCOMPARE(first.start(), SingleInstance::Start::First);
    QVERIFY2(first.message().contains("cannot call this window"), qPrintable(first.message()));
    const Outcome second = secondStart(m_dataFolder);
    // The second start reports Blocked with a reason at once, rather than NoAnswer after waiting.
    QCOMPARE(second.start, SingleInstance::Start::Blocked);
    QVERIFY2(second.message.contains("cannot be called"), qPrintable(second.message));
}

void TestSingleInstance::aDataFolderRemovedUnderTheWindowStillLeadsToIt()
{
    SingleInstance first(m_dataFolder);
    QCOMPARE(first.start(), SingleInstance::Start::First);
    // Removes the data folder, the lock inside it included, while the window runs.
    QVERIFY(QDir(path("data")).removeRecursively());
    QSignalSpy forward(&first, &SingleInstance::forwardAsked);
    // The window is still found and still gets exactly one forward request.
    QCOMPARE(secondStart(m_dataFolder).start, SingleInstance::Start::HandedOver);
    QCOMPARE(forward.size(), 1);
}

// As a read-only or full data folder: no lock can be made beside the list.
void TestSingleInstance::aDataFolderThatCannotBeMadeStillLeadsToTheWindow()
{
    // A plain file at path("file") makes file/tessarine impossible to create.
    QFile inTheWay(path("file"));
    QVERIFY(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    const QString dataFolder = path("file/tessarine");
    SingleInstance first(dataFolder);
    QCOMPARE(first.start(), SingleInstance::Start::First);
    // The start goes ahead as First, but the message names the data folder it could not use.
    QVERIFY2(first.message().contains(dataFolder), qPrintable(first.message()));
    QCOMPARE(secondStart(dataFolder).start, SingleInstance::Start::HandedOver);
}

void TestSingleInstance::aStartWithAnotherRuntimeFolderFindsTheWindowThroughItsList()
{
    SingleInstance first(m_dataFolder);
    QCOMPARE(first.start(), SingleInstance::Start::First);
    // The environment is process-wide, so the worker thread of the second start no longer sees the
    // runtime folder.
    qunsetenv("XDG_RUNTIME_DIR");
    QSignalSpy forward(&first, &SingleInstance::forwardAsked);
    QCOMPARE(secondStart(m_dataFolder).start, SingleInstance::Start::HandedOver);
    QCOMPARE(forward.size(), 1);
    // The second start reaches the window without making a socket of its own in the fallback
    // folder.
    QVERIFY(sockets(path("tmp/tessarine-" + QString::number(::geteuid()))).isEmpty());
}

void TestSingleInstance::theProgramEndsOrHandsOver_data()
{
    QTest::addColumn<QString>("left"); // what stands at window.lock
    QTest::addColumn<int>("status");   // of a start while nothing runs; -1: it runs

    QTest::newRow("a FIFO in the lock's place: the window opens, and a second start hands over")
        << "fifo" << -1;
    QTest::newRow("a folder in the lock's place: the start names it at once") << "folder" << 1;
}

void TestSingleInstance::theProgramEndsOrHandsOver()
{
    QFETCH(QString, left);
    QFETCH(int, status);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the program's data home at the test's data folder, so the lock it meets is the one
    // prepared below.
    environment.insert("XDG_DATA_HOME", path("data"));
    // The offscreen platform lets the GUI program start without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const QString lock = m_dataFolder + "/window.lock";
    if (left == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(lock));
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(TESSARINE_PROGRAM), {});
    QVERIFY(first.waitForStarted());
    // The folder row: the program must end on its own with the expected status and name the lock
    // on standard error.
    if (status >= 0) {
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitCode(), status);
        QVERIFY(first.readAllStandardError().contains(QFile::encodeName(lock)));
        return;
    }
    // The FIFO row: the program keeps running, so the test waits for its socket to appear in run.
    QTRY_COMPARE_WITH_TIMEOUT(sockets(path("run")).size(), 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(lock).size() > 0, 60000); // it listens
    // The entry that appeared is a real socket, not a file of that name.
    QVERIFY(isSocket(path("run/") + sockets(path("run")).value(0)));
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(TESSARINE_PROGRAM), {});
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    // A second program exits normally with status 0 while the first keeps running, so it handed
    // over instead of opening a window.
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    // The program does not end by itself, so it is killed, then reaped by waitForFinished.
    first.kill();
    first.waitForFinished();
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which gives the event loop that
// secondStart needs.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
