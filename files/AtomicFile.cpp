#include "files/AtomicFile.h"

#include "core/CancelToken.h"
#include "files/FdWrite.h"
#include "files/LeftoverGuard.h"
#include "files/WriteTarget.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <optional>
#include <utility>

namespace {

FileError failure(int error, const QByteArray &path)
{
    return FileError::fromErrno(error, path);
}

qint64 totalSize(const QByteArrayList &chunks)
{
    qint64 total = 0;
    for (const QByteArray &chunk : chunks)
        total += chunk.size();
    return total;
}

// A file beyond the process's size limit would be cut short by a signal that ends the program.
bool withinSizeLimit(qint64 size)
{
    rlimit limit{};
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           rlim_t(size) <= limit.rlim_cur;
}

bool isFolder(const QByteArray &path)
{
    struct stat info
    {
    };
    return stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An unnamed file in `folder`, which the file system drops by itself if the program ends
// before it is linked in; -1 with errno set where the file system has none.
int createUnnamed(const QByteArray &folder)
{
    // Linking it in later goes through /proc/self/fd.
    if (access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// Without Qt's random generator, a global that may be gone when a late writer gets here.
QByteArray hiddenName(const QByteArray &target)
{
    quint64 random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        random = quint64(now.tv_nsec) ^ (quint64(now.tv_sec) << 30) ^ quint64(getpid());
    }
    const QByteArray folder = folderOf(target);
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1);
    return folder + "/." + base + '.' + QByteArray::number(random % 2176782336u, 36);
}

// The old file's mode, and its owner and group where this user may give them (the superuser
// may; anyone may pick a group of their own).
void takeOver(int fd, const QByteArray &target)
{
    struct stat old
    {
    };
    if (stat(target.constData(), &old) != 0)
        return;
    if ((old.st_uid != geteuid() || old.st_gid != getegid()) && fchown(fd, old.st_uid, old.st_gid) != 0 &&
        fchown(fd, geteuid(), old.st_gid) != 0)
        errno = 0; // the new file stays this user's, in this user's group
    // After the owner: a change of owner clears the set-user-ID bits.
    fchmod(fd, old.st_mode & 07777);
}

// The file being written beside its target, renamed over it once it is whole. Unnamed where
// the file system allows; else hidden and guarded, so that neither a failure nor a signal
// that ends the program leaves it behind.
class Temporary
{
public:
    explicit Temporary(const QByteArray &target) : m_target(target)
    {
        m_fd = createUnnamed(folderOf(target));
        if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
            createNamed();
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        takeOver(m_fd, target);
    }
    ~Temporary()
    {
        if (m_fd >= 0)
            close(m_fd);
        if (!m_name.isEmpty())
            unlink(m_name.constData());
    }
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    int fd() const { return m_fd; }
    // Why no file could be made (an errno); 0 when it was.
    int error() const { return m_error; }

    // Puts the written file in the target's place; false with errno set.
    bool commit()
    {
        if (fsync(m_fd) != 0)
            return false;
        if (m_name.isEmpty() && !linkUnnamed())
            return false;
        const int fd = std::exchange(m_fd, -1);
        if (close(fd) != 0 || rename(m_name.constData(), m_target.constData()) != 0)
            return false;
        m_guard.reset();
        m_name.clear();
        return true;
    }

private:
    void createNamed()
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = hiddenName(m_target);
            m_guard.emplace(name);
            m_fd = open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_name = name;
                return;
            }
            m_guard.reset();
            if (errno != EEXIST)
                return;
        }
    }

    bool linkUnnamed()
    {
        const QByteArray descriptor = "/proc/self/fd/" + QByteArray::number(m_fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = hiddenName(m_target);
            m_guard.emplace(name);
            if (linkat(AT_FDCWD, descriptor.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) ==
                0) {
                m_name = name;
                return true;
            }
            m_guard.reset();
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    QByteArray m_target;
    QByteArray m_name; // empty while the file is unnamed
    std::optional<LeftoverGuard> m_guard;
    int m_fd = -1;
    int m_error = 0;
};

// What made the temporary file fail, with the folder that takes no file (/proc, /sys) told apart.
FileError createFailure(int error, const QByteArray &target)
{
    if (error == ENOENT && isFolder(folderOf(target)))
        return FileError::of(FileError::NotWritable, target);
    return failure(error, target);
}

FileError replace(const QByteArray &target, const QByteArrayList &chunks, const CancelToken *cancel)
{
    Temporary temporary(target);
    if (temporary.error() != 0)
        return createFailure(temporary.error(), target);
    if (!writeAll(temporary.fd(), chunks, cancel) || !temporary.commit())
        return failure(errno, target);
    return {};
}

// Room for `size` bytes in the file: what it holds already plus what the disk has free, and
// then the blocks set aside, where the file system can, so that no write can fail for room.
int reserveRoom(int fd, qint64 size)
{
    struct stat file
    {
    };
    struct statvfs disk
    {
    };
    if (fstat(fd, &file) == 0 && fstatvfs(fd, &disk) == 0) {
        const qint64 held = qint64(file.st_blocks) * 512;
        const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
        if (size > held + free)
            return ENOSPC;
    }
    if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        return errno;
    return 0;
}

// `flags` adds O_NOFOLLOW where the path was found no link: one put there since is not followed.
FileError rewriteInPlace(const QByteArray &target, const QByteArrayList &chunks, int flags)
{
    const int fd = open(target.constData(), O_WRONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return failure(errno, target);
    const qint64 size = totalSize(chunks);
    struct stat info
    {
    };
    int error = fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
    if (error == 0)
        error = reserveRoom(fd, size);
    if (error == 0 && !(writeAll(fd, chunks, nullptr) && ftruncate(fd, size) == 0 && fsync(fd) == 0))
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        return {};
    return error == EINVAL ? FileError::of(FileError::NotRegular, target) : failure(error, target);
}

// A FIFO opened for writing waits for a reader; the wait ends with a cancel.
int openFifo(const QByteArray &path, const CancelToken *cancel)
{
    const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC;
    if (!cancel)
        return open(path.constData(), flags);
    for (;;) {
        const int fd = open(path.constData(), flags | O_NONBLOCK);
        if (fd >= 0)
            return fd;
        if (errno != ENXIO)
            return -1;
        if (cancel->isCancelled()) {
            errno = ECANCELED;
            return -1;
        }
        const timespec pause{0, 20'000'000};
        nanosleep(&pause, nullptr);
    }
}

// A device, a FIFO or a pipe is written as it is, from its start, as cp or a shell's `>` would:
// it cannot be replaced, and a new file in its place would take it away from its readers.
FileError writeThrough(const WriteTarget &target, const QByteArrayList &chunks, const CancelToken *cancel)
{
    struct stat info
    {
    };
    const QByteArray &path = target.path;
    const bool fifo = stat(path.constData(), &info) == 0 && S_ISFIFO(info.st_mode);
    // A link in /proc is the way to its file; any other path was found no link.
    const int follow = target.through ? 0 : O_NOFOLLOW;
    const int fd =
        fifo ? openFifo(path, cancel) : open(path.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | follow);
    if (fd < 0)
        return failure(errno, path);
    // A reader that stops reading would hold a blocking write for good, past any cancel. The
    // descriptor is this open's own, so whoever else has the FIFO or device open is not touched.
    if (cancel)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    int error = writeAll(fd, chunks, cancel) ? 0 : errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error == 0 ? FileError() : failure(error, path);
}

// A file no one may write is read-only for the superuser too, who could otherwise replace it.
FileError checkWritable(const QByteArray &path)
{
    struct stat info
    {
    };
    if (access(path.constData(), W_OK) != 0)
        return failure(errno, path);
    if (stat(path.constData(), &info) == 0 && (info.st_mode & 0222) == 0)
        return failure(EACCES, path);
    return {};
}

FileError replaceFile(const QByteArray &path, const QByteArrayList &chunks, const CancelToken *cancel,
                      bool exists)
{
    if (!withinSizeLimit(totalSize(chunks)))
        return failure(EFBIG, path);
    FileError replaced = replace(path, chunks, cancel);
    if (!replaced.failed())
        return {};
    if (cancel && cancel->isCancelled())
        return failure(ECANCELED, path);
    // Where the folder refuses the temporary file but the file itself may be written, it is
    // rewritten in place, as the user could do with any editor.
    if (replaced.kind != FileError::PermissionDenied || !exists)
        return replaced;
    return rewriteInPlace(path, chunks, O_NOFOLLOW | O_NONBLOCK);
}

FileError writeFile(const QByteArray &localPath, const QByteArrayList &chunks, const CancelToken *cancel)
{
    WriteTarget target;
    if (FileError error = WriteTarget::resolve(localPath, target); error.failed())
        return error;
    if (target.descriptor >= 0) {
        // As standard output is written: where the descriptor stands, in its own mode.
        return writeAll(target.descriptor, chunks, cancel) ? FileError() : failure(errno, target.path);
    }
    switch (target.kind) {
    case WriteTarget::Folder:
        return failure(EISDIR, target.path);
    case WriteTarget::Other:
        return writeThrough(target, chunks, cancel);
    case WriteTarget::Regular:
        if (FileError error = checkWritable(target.path); error.failed())
            return error;
        break;
    case WriteTarget::Missing:
        break;
    }
    if (target.through) {
        if (!withinSizeLimit(totalSize(chunks)))
            return failure(EFBIG, target.path);
        return rewriteInPlace(target.path, chunks, 0);
    }
    return replaceFile(target.path, chunks, cancel, target.kind == WriteTarget::Regular);
}

} // namespace

FileError writeFileAtomically(const QByteArray &localPath, const QByteArrayList &chunks,
                              const CancelToken *cancel)
{
    return writeFile(localPath, chunks, cancel);
}

FileError writeFileAtomically(const QString &path, const QByteArrayList &chunks, const CancelToken *cancel)
{
    return writeFile(QFile::encodeName(path), chunks, cancel);
}

FileError replaceRegularFile(const QByteArray &localPath, const QByteArrayList &chunks)
{
    struct stat info
    {
    };
    if (lstat(localPath.constData(), &info) != 0) {
        if (errno != ENOENT)
            return failure(errno, localPath);
        return replaceFile(localPath, chunks, nullptr, false);
    }
    if (S_ISDIR(info.st_mode))
        return failure(EISDIR, localPath);
    if (!S_ISREG(info.st_mode))
        return FileError::of(FileError::NotRegular, localPath);
    if (FileError error = checkWritable(localPath); error.failed())
        return error;
    return replaceFile(localPath, chunks, nullptr, true);
}
