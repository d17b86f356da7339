#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One window per list: the first program started for a data folder holds a lock beside the list
// and listens on a local socket of the user's (in $XDG_RUNTIME_DIR); one started after it asks it
// to come forward instead of opening a second window that would write the same list. The lock is
// a QLockFile, which a start after a crash finds stale (its process is gone) and takes over, and
// the socket left behind is removed before listening again. Where the data folder cannot hold the
// lock, it is kept in the runtime folder.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Start {
        First,      // this program runs the window
        HandedOver, // the running one was asked to come forward: this one ends
        NoAnswer,   // one runs but did not answer
    };

    // `dataFolder` names the list the instance guards.
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    Start start();

signals:
    // Another start asked this one's window to come forward.
    void forwardAsked();

private:
    enum class Call { NotListening, Answered, Unanswered };
    Call callRunning();

    const QString m_dataFolder;
    const QString m_name; // the socket's path
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
