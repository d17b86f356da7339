#include "export/AtomicFile.h"

#include "core/CancelToken.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QString reasonFor(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    case EDQUOT:
        return QStringLiteral("超出磁盘配额");
    case EFBIG:
        return QStringLiteral("文件超过允许的大小");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
    case EROFS:
        return QStringLiteral("磁盘只读");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    case ETXTBSY:
    case EBUSY:
        return QStringLiteral("文件正被使用");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EIO:
        return QStringLiteral("磁盘读写错误");
    case ECANCELED:
        return QStringLiteral("已取消");
    default:
        return QStringLiteral("系统错误 %1").arg(error);
    }
}

// Records the reason of the last failed call and fails.
bool fail(QString &reason, int error)
{
    reason = reasonFor(error);
    return false;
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

bool writeAll(int fd, const QByteArrayList &chunks, off_t offset, const CancelToken *cancel)
{
    for (const QByteArray &chunk : chunks) {
        if (cancel && cancel->isCancelled()) {
            errno = ECANCELED;
            return false;
        }
        for (qsizetype written = 0; written < chunk.size();) {
            const ssize_t count =
                pwrite(fd, chunk.constData() + written, size_t(chunk.size() - written), offset);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                if (count == 0)
                    errno = EIO;
                return false;
            }
            written += count;
            offset += count;
        }
    }
    return true;
}

// A new file beside `target`, opened for writing, with the permissions of the file it replaces
// (or those the user's umask gives a new file); -1 with errno set when none can be made.
int createTemporary(const QByteArray &target, QByteArray &name)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray base = target.mid(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + '.' + base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat old
            {
            };
            if (stat(target.constData(), &old) == 0)
                fchmod(fd, old.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool replaceByRename(const QByteArray &target, const QByteArrayList &chunks, const CancelToken *cancel,
                     QString &reason, int &createError)
{
    QByteArray temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0) {
        createError = errno;
        return fail(reason, createError);
    }
    if (!writeAll(fd, chunks, 0, cancel) || fsync(fd) != 0) {
        const int error = errno;
        close(fd);
        unlink(temporary.constData());
        return fail(reason, error);
    }
    if (close(fd) != 0 || rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        unlink(temporary.constData());
        return fail(reason, error);
    }
    return true;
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

bool rewriteInPlace(const QByteArray &target, const QByteArrayList &chunks, QString &reason)
{
    const int fd = open(target.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(reason, errno);
    const qint64 size = totalSize(chunks);
    int error = reserveRoom(fd, size);
    if (error == 0 && !(writeAll(fd, chunks, 0, nullptr) && ftruncate(fd, size) == 0 && fsync(fd) == 0))
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error == 0 || fail(reason, error);
}

} // namespace

bool writeFileAtomically(const QByteArray &localPath, const QByteArrayList &chunks, QString &reason,
                         const CancelToken *cancel)
{
    if (!withinSizeLimit(totalSize(chunks)))
        return fail(reason, EFBIG);
    struct stat link
    {
    }, file{};
    const bool isLink = lstat(localPath.constData(), &link) == 0 && S_ISLNK(link.st_mode);
    const bool exists = stat(localPath.constData(), &file) == 0;
    char *const resolved = isLink ? realpath(localPath.constData(), nullptr) : nullptr;
    const QByteArray target = resolved ? QByteArray(resolved) : localPath;
    std::free(resolved);
    // A file the user made read-only is not replaced behind its back, though its folder would allow it.
    if (exists && access(target.constData(), W_OK) != 0)
        return fail(reason, errno);
    int createError = 0;
    if (replaceByRename(target, chunks, cancel, reason, createError))
        return true;
    // Where the folder refuses the temporary file but the file itself may be written, it is
    // rewritten in place, as the user could do with any editor.
    const bool folderRefused = createError == EACCES || createError == EPERM;
    if (cancel && cancel->isCancelled())
        return fail(reason, ECANCELED);
    if (!folderRefused || !exists || !S_ISREG(file.st_mode))
        return false;
    return rewriteInPlace(target, chunks, reason);
}

bool writeFileAtomically(const QString &path, const QByteArrayList &chunks, QString &reason,
                         const CancelToken *cancel)
{
    return writeFileAtomically(QFile::encodeName(path), chunks, reason, cancel);
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString &reason)
{
    return writeFileAtomically(path, QByteArrayList{bytes}, reason);
}
