#include "files/WriteTarget.h"

#include <cerrno>
#include <climits>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

constexpr int MaxLinks = 40; // as the kernel allows

WriteTarget::Kind kindOf(mode_t mode)
{
    return S_ISREG(mode) ? WriteTarget::Regular : S_ISDIR(mode) ? WriteTarget::Folder : WriteTarget::Other;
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

bool sameFile(const struct stat &a, const char *path)
{
    struct stat b
    {
    };
    return stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptor a link in this process's own descriptor folder names; -1 for any other link.
int ownDescriptor(const QByteArray &link)
{
    struct stat folder
    {
    };
    if (stat(folderOf(link).constData(), &folder) != 0 ||
        !(sameFile(folder, "/proc/self/fd") || sameFile(folder, "/proc/thread-self/fd")))
        return -1;
    bool number = false;
    const int fd = link.mid(link.lastIndexOf('/') + 1).toInt(&number);
    return number && fd >= 0 ? fd : -1;
}

// A link someone else planted in a shared sticky folder; the kernel refuses it the same way
// where fs.protected_symlinks is set.
bool isForeignLink(const QByteArray &link, const struct stat &info)
{
    struct stat folder
    {
    };
    if (stat(folderOf(link).constData(), &folder) != 0)
        return false;
    const bool sharedSticky = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return sharedSticky && info.st_uid != geteuid() && info.st_uid != folder.st_uid;
}

} // namespace

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

FileError WriteTarget::resolve(const QByteArray &path, WriteTarget &target)
{
    QByteArray current = path;
    for (int hop = 0; hop < MaxLinks; ++hop) {
        struct stat info
        {
        };
        if (lstat(current.constData(), &info) != 0) {
            if (errno != ENOENT)
                return FileError::fromErrno(errno, current);
            // /dev/fd/N of a descriptor that is not open.
            if (ownDescriptor(current) >= 0)
                return FileError::fromErrno(EBADF, current);
            target = {current, Missing};
            return {};
        }
        if (!S_ISLNK(info.st_mode)) {
            target = {current, kindOf(info.st_mode)};
            return {};
        }
        if (isForeignLink(current, info))
            return FileError::of(FileError::ForeignLink, current);
        if (namesOpenFile(current)) {
            const int descriptor = ownDescriptor(current);
            if (stat(current.constData(), &info) != 0)
                return FileError::fromErrno(errno, current);
            target = {current, kindOf(info.st_mode), true, descriptor};
            return {};
        }
        QByteArray link(qsizetype(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
        const ssize_t size = readlink(current.constData(), link.data(), size_t(link.size()));
        if (size < 0)
            return FileError::fromErrno(errno, current);
        link.truncate(size);
        current = link.startsWith('/') ? link : folderOf(current) + '/' + link;
    }
    return FileError::fromErrno(ELOOP, path);
}
