#pragma once

#include "ui/LockFile.h"

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One window per list. The first program started for a data folder holds a lock in a folder only
// its user can enter ($XDG_RUNTIME_DIR, else a folder of its own under the temporary folder) and
// listens on a socket beside it; one started after it asks it to come forward instead of opening
// a second window that would write the same list. The lock is named after the data folder, not
// kept in it, so a data folder that is removed, full or read-only under a running window still
// leads a second start to it. A second lock, window.lock beside the list, names the socket, so
// that a start given another runtime folder finds the window that writes the list as well.
// Both are flock()s: whatever a crash or another program left in their files, a lock no process
// holds is simply taken.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Start {
        First,      // this program runs the window
        HandedOver, // the running one was asked to come forward: this one ends
        NoAnswer,   // one runs but did not answer
        Blocked,    // one runs but cannot be called, or something stands in the way: see message()
    };

    // `dataFolder` names the list the instance guards.
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    Start start();

    // Lines for standard error: why a start that does not run the window ends, and for one that
    // does, what it could not arrange. Empty when there is nothing to say.
    const QString &message() const { return m_message; }

signals:
    // Another start asked this one's window to come forward.
    void forwardAsked();

private:
    Start becomeFirst();
    Start waitForFirst();
    Start callListHolder();
    Start call(const QString &socket);
    void listen();

    const QString m_dataFolder;
    const QString m_name; // of the socket, after the data folder
    QString m_socket;
    QString m_message;
    std::unique_ptr<LockFile> m_instanceLock;
    std::unique_ptr<LockFile> m_listLock;
    QLocalServer *m_server = nullptr;
};
