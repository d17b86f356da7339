#include "files/AtomicFile.h"

#include "core/CancelToken.h"
#include "files/FdWrite.h"
#include "files/LeftoverGuard.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <optional>
#include <utility>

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
    case NotWritableError:
        return QStringLiteral("不可写入");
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
    case ELOOP:
        return QStringLiteral("链接层数太多");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("设备不可用");
    case EPIPE:
        return QStringLiteral("读取的一方已关闭");
    case EIO:
        return QStringLiteral("磁盘读写错误");
    case ECANCELED:
        return QStringLiteral("已取消");
    default:
        return QStringLiteral("系统错误 %1").arg(error);
    }
}

struct Failure
{
    QString reason;
    int error = 0;
};

// Records the reason of the last failed call and fails.
bool fail(Failure &failure, int error)
{
    failure = {reasonFor(error), error};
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

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

bool isFolder(const QByteArray &path)
{
    struct stat info
    {
    };
    return stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// What a path names once its links are followed.
struct Target
{
    enum Kind { Missing, Regular, Folder, Other };
    QByteArray path;      // the end of the links, or the link through which it is written
    Kind kind = Missing;  // Other: a device, a FIFO, a socket
    bool through = false; // reached through a link that names an open file, not a path
};

Target::Kind kindOf(mode_t mode)
{
    return S_ISREG(mode) ? Target::Regular : S_ISDIR(mode) ? Target::Folder : Target::Other;
}

// The links in /proc (/dev/stdout leads to /proc/self/fd/1) name open files: what they seem
// to lead to may be a pipe or a deleted file, so the file is written through the link.
bool namesOpenFile(const QByteArray &link)
{
    struct statfs folder
    {
    };
    return statfs(folderOf(link).constData(), &folder) == 0 && folder.f_type == PROC_SUPER_MAGIC;
}

// Follows the links of `path` as open() would, keeping where they end; false with errno set.
bool resolve(const QByteArray &path, Target &target)
{
    QByteArray current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info
        {
        };
        if (lstat(current.constData(), &info) != 0) {
            if (errno != ENOENT)
                return false;
            target = {current, Target::Missing, false};
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            target = {current, kindOf(info.st_mode), false};
            return true;
        }
        if (namesOpenFile(current)) {
            if (stat(current.constData(), &info) != 0)
                return false;
            target = {current, kindOf(info.st_mode), true};
            return true;
        }
        QByteArray link(qsizetype(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
        const ssize_t size = readlink(current.constData(), link.data(), size_t(link.size()));
        if (size < 0)
            return false;
        link.truncate(size);
        current = link.startsWith('/') ? link : folderOf(current) + '/' + link;
    }
    errno = ELOOP;
    return false;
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

QByteArray hiddenName(const QByteArray &target)
{
    const QByteArray folder = folderOf(target);
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1);
    return folder + "/." + base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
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
            // A folder that is there but takes no file: /proc, /sys.
            if (m_error == ENOENT && isFolder(folderOf(target)))
                m_error = NotWritableError;
            return;
        }
        struct stat old
        {
        };
        if (stat(target.constData(), &old) == 0)
            fchmod(m_fd, old.st_mode & 07777);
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
    // Why no file could be made (an errno or NotWritableError); 0 when it was.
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

bool replace(const QByteArray &target, const QByteArrayList &chunks, const CancelToken *cancel,
             Failure &reason, int &createError)
{
    Temporary temporary(target);
    createError = temporary.error();
    if (createError != 0)
        return fail(reason, createError);
    if (!writeAll(temporary.fd(), chunks, cancel) || !temporary.commit())
        return fail(reason, errno);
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

bool rewriteInPlace(const QByteArray &target, const QByteArrayList &chunks, Failure &reason)
{
    const int fd = open(target.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(reason, errno);
    const qint64 size = totalSize(chunks);
    int error = reserveRoom(fd, size);
    if (error == 0 && !(writeAll(fd, chunks, nullptr) && ftruncate(fd, size) == 0 && fsync(fd) == 0))
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error == 0 || fail(reason, error);
}

// A FIFO opened for writing waits for a reader; the wait ends with a cancel.
int openFifo(const QByteArray &path, const CancelToken *cancel)
{
    if (!cancel)
        return open(path.constData(), O_WRONLY | O_CLOEXEC);
    for (;;) {
        const int fd = open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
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
bool writeThrough(const QByteArray &target, const QByteArrayList &chunks, const CancelToken *cancel,
                  Failure &reason)
{
    struct stat info
    {
    };
    const bool fifo = stat(target.constData(), &info) == 0 && S_ISFIFO(info.st_mode);
    const int fd =
        fifo ? openFifo(target, cancel) : open(target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(reason, errno);
    // A reader that stops reading would hold a blocking write for good, past any cancel. The
    // descriptor is this open's own, so whoever else has the FIFO or device open is not touched.
    if (cancel)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    int error = writeAll(fd, chunks, cancel) ? 0 : errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error == 0 || fail(reason, error);
}

bool writeFile(const QByteArray &localPath, const QByteArrayList &chunks, Failure &reason,
               const CancelToken *cancel)
{
    Target target;
    if (!resolve(localPath, target))
        return fail(reason, errno);
    switch (target.kind) {
    case Target::Folder:
        return fail(reason, EISDIR);
    case Target::Other:
        return writeThrough(target.path, chunks, cancel, reason);
    case Target::Regular:
        // A file the user made read-only is not replaced behind its back, though its folder would allow it.
        if (access(target.path.constData(), W_OK) != 0)
            return fail(reason, errno);
        break;
    case Target::Missing:
        break;
    }
    if (!withinSizeLimit(totalSize(chunks)))
        return fail(reason, EFBIG);
    if (target.through)
        return rewriteInPlace(target.path, chunks, reason);
    int createError = 0;
    if (replace(target.path, chunks, cancel, reason, createError))
        return true;
    if (cancel && cancel->isCancelled())
        return fail(reason, ECANCELED);
    // Where the folder refuses the temporary file but the file itself may be written, it is
    // rewritten in place, as the user could do with any editor.
    const bool folderRefused = createError == EACCES || createError == EPERM;
    if (!folderRefused || target.kind != Target::Regular)
        return false;
    return rewriteInPlace(target.path, chunks, reason);
}

} // namespace

bool writeFileAtomically(const QByteArray &localPath, const QByteArrayList &chunks, QString &reason,
                         const CancelToken *cancel, int *error)
{
    Failure failure;
    if (writeFile(localPath, chunks, failure, cancel))
        return true;
    reason = failure.reason;
    if (error)
        *error = failure.error;
    return false;
}

bool writeFileAtomically(const QString &path, const QByteArrayList &chunks, QString &reason,
                         const CancelToken *cancel, int *error)
{
    return writeFileAtomically(QFile::encodeName(path), chunks, reason, cancel, error);
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString &reason)
{
    return writeFileAtomically(path, QByteArrayList{bytes}, reason);
}
