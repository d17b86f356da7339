#include "ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

// Long enough for a window that is just starting to begin listening.
constexpr int Attempts = 50;
constexpr int AttemptPause = 100; // ms
constexpr int AnswerTime = 2000;  // ms

QString socketPath(const QString &dataFolder)
{
    const QByteArray key =
        QCryptographicHash::hash(QDir(dataFolder).absolutePath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    // The runtime folder is the user's alone (Qt makes one when the desktop gave none).
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/tessarine-") +
           QString::fromLatin1(key);
}

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_dataFolder(dataFolder), m_name(socketPath(dataFolder))
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Start SingleInstance::start()
{
    m_lock = std::make_unique<QLockFile>(QDir().mkpath(m_dataFolder)
                                             ? m_dataFolder + QStringLiteral("/window.lock")
                                             : m_name + QStringLiteral(".lock"));
    // Only a lock whose process is gone is stale, however old.
    m_lock->setStaleLockTime(0);
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (m_lock->tryLock(0)) {
            QLocalServer::removeServer(m_name);
            m_server = new QLocalServer(this);
            m_server->setSocketOptions(QLocalServer::UserAccessOption);
            connect(m_server, &QLocalServer::newConnection, this, [this] {
                while (QLocalSocket *caller = m_server->nextPendingConnection()) {
                    connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
                    caller->disconnectFromServer();
                    emit forwardAsked();
                }
            });
            m_server->listen(m_name);
            return Start::First;
        }
        // Without a lock of its own to hold (no runtime folder), the program just runs.
        if (m_lock->error() != QLockFile::LockFailedError)
            return Start::First;
        switch (callRunning()) {
        case Call::Answered:
            return Start::HandedOver;
        case Call::Unanswered:
            return Start::NoAnswer; // it listens but is hung: asking again would only wait again
        case Call::NotListening:
            break;
        }
        QThread::msleep(AttemptPause);
    }
    return Start::NoAnswer;
}

SingleInstance::Call SingleInstance::callRunning()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(AnswerTime))
        return Call::NotListening;
    // The running one answers by closing the connection once it has taken the call.
    const bool answered =
        socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(AnswerTime);
    return answered ? Call::Answered : Call::Unanswered;
}
