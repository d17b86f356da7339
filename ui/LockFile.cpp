#include "ui/LockFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

LockFile::LockFile(const QString &path) : m_path(path) {}

LockFile::~LockFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

LockFile::Outcome LockFile::tryLock()
{
    const QByteArray name = QFile::encodeName(m_path);
    int error = EAGAIN; // what is said when the name keeps changing
    // Bounded: each round either holds a file or removes something that is no lock; another
    // start racing for the name may make a few rounds necessary.
    for (int round = 0; round < 5; ++round) {
        struct stat seen = {};
        if (::lstat(name.constData(), &seen) == 0 && !S_ISREG(seen.st_mode)) {
            if (S_ISDIR(seen.st_mode)) {
                m_reason = QStringLiteral("a folder stands where the lock belongs");
                return Outcome::InTheWay;
            }
            if (::unlink(name.constData()) != 0 && errno != ENOENT) {
                error = errno;
                break;
            }
            continue;
        }
        const int fd =
            ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = errno;
            if (error == ELOOP || error == EISDIR || error == ENXIO)
                continue; // it changed since it was looked at
            break;
        }
        struct stat opened = {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            error = errno;
            if (error == EWOULDBLOCK) {
                m_fd = fd;
                return Outcome::HeldByAnother;
            }
            ::close(fd);
            break;
        }
        // Held, but only worth anything while the name still leads to this file: another start
        // may have replaced what it took for no lock.
        struct stat named = {};
        if (::stat(name.constData(), &named) == 0 && sameFile(named, opened)) {
            m_fd = fd;
            return Outcome::Held;
        }
        ::close(fd);
    }
    m_reason = QString::fromLocal8Bit(std::strerror(error));
    return Outcome::Failed;
}

bool LockFile::tryAgain()
{
    return m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
}

QByteArray LockFile::read(int bound) const
{
    QByteArray contents(bound, Qt::Uninitialized);
    const ssize_t got = m_fd >= 0 ? ::pread(m_fd, contents.data(), size_t(bound), 0) : -1;
    contents.truncate(got > 0 ? int(got) : 0);
    return contents;
}

bool LockFile::write(const QByteArray &contents)
{
    return m_fd >= 0 && ::ftruncate(m_fd, 0) == 0 &&
           ::pwrite(m_fd, contents.constData(), size_t(contents.size()), 0) == contents.size();
}
