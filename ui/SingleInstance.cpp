#include "ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What the running window's lock says once it has tried to listen.
constexpr char Listening[] = "listening\n";
constexpr char Unreachable[] = "unreachable: ";
// What the running window answers a call with; a caller reads no more than this.
constexpr char Answer[] = "coming forward\n";
constexpr int StateBound = 512;    // bytes of a lock read at most
constexpr int StartingTime = 5000; // ms from taking the lock to listening, however loaded the host
constexpr int StartingPause = 50;  // ms
constexpr int AnswerTime = 5000;   // ms: a window just started may still be building itself
constexpr qsizetype SocketPathLimit = sizeof(sockaddr_un::sun_path) - 1;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder with its links resolved as far as it exists: a folder removed meanwhile keeps the name
// it had, and two spellings of one folder are one list.
QString canonicalFolder(const QString &folder)
{
    QString existing = QDir::cleanPath(QDir(folder).absolutePath());
    QString rest;
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        const QFileInfo info(existing);
        rest = QLatin1Char('/') + info.fileName() + rest;
        existing = info.path();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + rest);
}

// Why `folder` is not one only this user may enter, or nothing when it is.
QString whyNotPrivate(const QString &folder)
{
    struct stat seen = {};
    if (::lstat(QFile::encodeName(folder).constData(), &seen) != 0)
        return systemReason(errno);
    if (!S_ISDIR(seen.st_mode))
        return QStringLiteral("it is not a folder");
    if (seen.st_uid != ::geteuid())
        return QStringLiteral("it belongs to user %1").arg(seen.st_uid);
    if (seen.st_mode & (S_IRWXG | S_IRWXO))
        return QStringLiteral("other users may enter it (mode %1)")
            .arg(seen.st_mode & 0777, 3, 8, QLatin1Char('0'));
    return {};
}

bool fits(const QString &folder, const QString &name)
{
    return QFile::encodeName(folder + QLatin1Char('/') + name).size() <= SocketPathLimit;
}

// The socket's folder: $XDG_RUNTIME_DIR where it is the user's alone and short enough for a socket's
// path, else the user's own folder in the temporary folder, made and checked here.
QString privateFolder(const QString &name, QString *problem)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && whyNotPrivate(runtime).isEmpty() && fits(runtime, name))
        return QDir::cleanPath(runtime);
    const QString own = QDir::tempPath() + QStringLiteral("/tessarine-") + QString::number(::geteuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    QString why = whyNotPrivate(own);
    if (why.isEmpty() && !fits(own, name))
        why = QStringLiteral("its path is too long for a socket");
    if (why.isEmpty())
        return own;
    *problem =
        QStringLiteral("tessarine: %1 cannot hold the window's socket: %2; set XDG_RUNTIME_DIR to a folder "
                       "only you may enter, or remove that one and start again\n")
            .arg(own, why);
    return {};
}

enum class Call { NotListening, Answered, Unanswered };

bool awaitAnswer(int fd)
{
    char answer[sizeof Answer - 1];
    size_t got = 0;
    QElapsedTimer waited;
    waited.start();
    while (got < sizeof answer) {
        pollfd readable{fd, POLLIN, 0};
        const int left = AnswerTime - int(waited.elapsed());
        if (left <= 0 || ::poll(&readable, 1, left) <= 0)
            return false;
        const ssize_t read = ::read(fd, answer + got, sizeof answer - got);
        if (read <= 0)
            return false;
        got += size_t(read);
    }
    return std::memcmp(answer, Answer, sizeof answer) == 0;
}

// Asks whatever listens at `socket` to come forward, and reads its answer within a bound of time and size.
Call callAt(const QString &socket)
{
    const QByteArray path = QFile::encodeName(socket);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() > SocketPathLimit)
        return Call::NotListening;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Call::NotListening;
    Call call = Call::NotListening;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        call = awaitAnswer(fd) ? Call::Answered : Call::Unanswered;
    else if (errno == EAGAIN)
        call = Call::Unanswered; // it listens but takes no calls: its queue is full
    ::close(fd);
    return call;
}

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_dataFolder(dataFolder),
      m_name(QStringLiteral("tessarine-") +
             QString::fromLatin1(
                 QCryptographicHash::hash(canonicalFolder(dataFolder).toUtf8(), QCryptographicHash::Sha256)
                     .toHex()
                     .left(16)))
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Start SingleInstance::start()
{
    const QString folder = privateFolder(m_name, &m_message);
    if (folder.isEmpty())
        return Start::Blocked;
    m_socket = folder + QLatin1Char('/') + m_name;
    m_instanceLock = std::make_unique<LockFile>(m_socket + QStringLiteral(".lock"));
    switch (m_instanceLock->tryLock()) {
    case LockFile::Outcome::Held:
        return becomeFirst();
    case LockFile::Outcome::HeldByAnother:
        return waitForFirst();
    case LockFile::Outcome::InTheWay:
    case LockFile::Outcome::Failed:
        break;
    }
    m_message = QStringLiteral("tessarine: cannot lock %1: %2\n")
                    .arg(m_instanceLock->path(), m_instanceLock->reason());
    return Start::Blocked;
}

SingleInstance::Start SingleInstance::becomeFirst()
{
    m_instanceLock->write({}); // starting: a second start waits
    if (!QDir().mkpath(m_dataFolder)) {
        m_message += QStringLiteral("tessarine: no lock beside the list: the folder %1 cannot be made\n")
                         .arg(m_dataFolder);
    } else {
        m_listLock = std::make_unique<LockFile>(m_dataFolder + QStringLiteral("/window.lock"));
        switch (m_listLock->tryLock()) {
        case LockFile::Outcome::Held:
            break;
        case LockFile::Outcome::HeldByAnother:
            return callListHolder();
        case LockFile::Outcome::InTheWay:
            m_message = QStringLiteral(
                            "tessarine: %1 is in the way of the window's lock: it is a folder; move it away "
                            "and start again\n")
                            .arg(m_listLock->path());
            return Start::Blocked;
        case LockFile::Outcome::Failed:
            // Whatever keeps the lock from being made keeps the list from being written there too.
            m_message += QStringLiteral("tessarine: no lock beside the list: %1: %2\n")
                             .arg(m_listLock->path(), m_listLock->reason());
            m_listLock.reset();
            break;
        }
    }
    listen();
    return Start::First;
}

void SingleInstance::listen()
{
    // The socket a window before this one left behind is nobody's now: this start holds the lock.
    QLocalServer::removeServer(m_socket);
    m_server = new QLocalServer(this);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *caller = m_server->nextPendingConnection()) {
            caller->setReadBufferSize(1); // a caller has nothing to say
            connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            caller->write(Answer, sizeof Answer - 1);
            caller->disconnectFromServer();
            emit forwardAsked();
        }
    });
    if (m_server->listen(m_socket)) {
        m_instanceLock->write(Listening);
        if (m_listLock)
            m_listLock->write(QFile::encodeName(m_socket) + '\n');
        return;
    }
    const QString reason = m_server->errorString();
    m_instanceLock->write(Unreachable + reason.toUtf8() + '\n');
    if (m_listLock)
        m_listLock->write({});
    m_message += QStringLiteral("tessarine: a second start cannot call this window: %1\n").arg(reason);
}

SingleInstance::Start SingleInstance::waitForFirst()
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QByteArray state = m_instanceLock->read(StateBound);
        if (state == Listening)
            return call(m_socket);
        if (state.startsWith(Unreachable) && state.endsWith('\n')) {
            m_message =
                QStringLiteral("tessarine: another window of this user runs but cannot be called (%1); "
                               "close it and start again\n")
                    .arg(QString::fromUtf8(state.mid(sizeof Unreachable - 1).chopped(1)));
            return Start::Blocked;
        }
        // Between taking the lock and listening, or gone meanwhile.
        if (m_instanceLock->tryAgain())
            return becomeFirst();
        if (waited.elapsed() > StartingTime)
            return call(m_socket);
        QThread::msleep(StartingPause);
    }
}

// The list's lock is held by a window that holds none here: one started with another runtime
// folder, whose socket the lock names.
SingleInstance::Start SingleInstance::callListHolder()
{
    const QByteArray named = m_listLock->read(StateBound);
    const QString socket = QFile::decodeName(named.left(named.indexOf('\n')));
    if (named.endsWith('\n') && QDir::isAbsolutePath(socket) &&
        whyNotPrivate(QFileInfo(socket).path()).isEmpty())
        return call(socket);
    m_message =
        QStringLiteral("tessarine: another window of this user keeps the list in %1 but cannot be called; "
                       "close it and start again\n")
            .arg(m_dataFolder);
    return Start::Blocked;
}

SingleInstance::Start SingleInstance::call(const QString &socket)
{
    switch (callAt(socket)) {
    case Call::Answered:
        return Start::HandedOver;
    case Call::Unanswered:
        m_message = QStringLiteral("tessarine: another window of this user runs but does not answer\n");
        return Start::NoAnswer;
    case Call::NotListening:
        break;
    }
    m_message =
        QStringLiteral("tessarine: another window of this user runs but does not listen on %1\n").arg(socket);
    return Start::NoAnswer;
}
