#pragma once

#include <QByteArray>
#include <QString>

// A file held with flock(): the kernel lets go of it when its process ends, however it ends, so
// whatever the file holds never decides whether it is held, and a lock a crash left behind is
// simply taken. It is never opened through a link or as a FIFO, a socket or a device (nothing
// there may block or reach elsewhere), and is read only up to a small bound.
class LockFile
{
public:
    enum class Outcome {
        Held, // this process holds it
        HeldByAnother,
        InTheWay, // a folder of that name: not ours to remove
        Failed,   // it cannot be made (a read-only or full folder, ...)
    };

    explicit LockFile(const QString &path);
    ~LockFile();
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

    // Opens the file, making it where needed, and tries to hold it without waiting. A link, a
    // FIFO, a socket or a device of its name holds no lock of anyone's and is replaced by a file.
    Outcome tryLock();
    // Tries again on the file already opened (its holder may have ended meanwhile).
    bool tryAgain();

    // Up to `bound` bytes from its start.
    QByteArray read(int bound) const;
    // Replaces what it holds (only its holder writes).
    bool write(const QByteArray &contents);

    const QString &path() const { return m_path; }
    // Why the last tryLock() did not hold it.
    const QString &reason() const { return m_reason; }

private:
    const QString m_path;
    QString m_reason;
    int m_fd = -1;
};
