/*
 * Maps an errno value to a FileError kind and bundles it with that number and a path. Several
 * errnos share one kind (EACCES and EPERM, ENOENT and ENOTDIR), and any errno not listed becomes
 * Other, with the number kept in `error`.
 */
#include "files/FileError.h"

#include <cerrno>

namespace {

FileError::Kind kindOf(int error)
{
    switch (error) {
    case ENOSPC:
        return FileError::DiskFull;
    case EDQUOT:
        return FileError::QuotaExceeded;
    case EFBIG:
        return FileError::TooLarge;
    case EACCES:
    case EPERM:
        return FileError::PermissionDenied;
    case EROFS:
        return FileError::ReadOnlyDisk;
    case ENOENT:
    case ENOTDIR:
        return FileError::NoFolder;
    case EISDIR:
        return FileError::IsFolder;
    case ETXTBSY:
    case EBUSY:
        return FileError::InUse;
    case ENAMETOOLONG:
        return FileError::NameTooLong;
    case ELOOP:
        return FileError::LinkLoop;
    case ENXIO:
    case ENODEV:
        return FileError::NoDevice;
    case EPIPE:
        return FileError::ReaderGone;
    case EIO:
        return FileError::DiskError;
    case ECANCELED:
        return FileError::Cancelled;
    case EBADF:
        return FileError::Closed;
    default:
        return FileError::Other;
    }
}

} // namespace

// fromErrno(ENOSPC, path) gives DiskFull with error ENOSPC; an errno of 0 matches no case and so
// gives Other, not None.
FileError FileError::fromErrno(int error, const QByteArray &path)
{
    return {kindOf(error), error, path};
}
