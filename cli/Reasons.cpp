#include "cli/Reasons.h"

#include "cli/Translation.h"
#include "files/AtomicFile.h"

#include <cerrno>

namespace Reasons {

QString ofFetch(const PageFailure &failure)
{
    switch (failure.error) {
    case FetchError::None:
        return CollectText::tr("the server answered with error %1").arg(failure.status);
    case FetchError::InvalidAddress:
        return CollectText::tr("invalid address");
    case FetchError::HostNotFound:
        return CollectText::tr("server not found");
    case FetchError::ConnectionRefused:
        return CollectText::tr("connection refused");
    case FetchError::CouldNotConnect:
        return CollectText::tr("cannot connect to the server");
    case FetchError::SecureConnection:
        return CollectText::tr("secure connection failed");
    case FetchError::TimedOut:
        return CollectText::tr("connection timed out");
    case FetchError::Interrupted:
        return CollectText::tr("transfer interrupted");
    case FetchError::BadRedirect:
        return CollectText::tr("invalid redirect");
    case FetchError::Cancelled:
    case FetchError::Other:
        break;
    }
    return CollectText::tr("network error");
}

QString ofErrno(int error)
{
    switch (error) {
    case ENOSPC:
        return CollectText::tr("disk full");
    case EDQUOT:
        return CollectText::tr("disk quota exceeded");
    case EFBIG:
        return CollectText::tr("file too large");
    case EACCES:
    case EPERM:
        return CollectText::tr("permission denied");
    case EROFS:
        return CollectText::tr("read-only file system");
    case NotWritableError:
        return CollectText::tr("not writable");
    case ENOENT:
    case ENOTDIR:
        return CollectText::tr("no such folder");
    case EISDIR:
        return CollectText::tr("is a folder");
    case ETXTBSY:
    case EBUSY:
        return CollectText::tr("file in use");
    case ENAMETOOLONG:
        return CollectText::tr("file name too long");
    case ELOOP:
        return CollectText::tr("too many levels of symbolic links");
    case ENXIO:
    case ENODEV:
        return CollectText::tr("device not available");
    case EPIPE:
        return CollectText::tr("the reader has gone");
    case ECANCELED:
        return CollectText::tr("cancelled");
    case EIO:
        return CollectText::tr("input/output error");
    case EBADF:
        return CollectText::tr("standard output is closed");
    default:
        return CollectText::tr("system error %1").arg(error);
    }
}

QString ofList(const ShopperList::Problem &problem)
{
    switch (problem.kind) {
    case ShopperList::Problem::TooLarge:
        return CollectText::tr("file too large (over %1 MB)").arg(problem.number);
    case ShopperList::Problem::TooManyEntries:
        return CollectText::tr("too many entries (at most %1)").arg(problem.number);
    case ShopperList::Problem::NoOffers:
        return CollectText::tr("no list of offers, or more than %1 entries").arg(problem.number);
    case ShopperList::Problem::NotJson:
        return CollectText::tr("not valid JSON (at byte %1)").arg(problem.number);
    case ShopperList::Problem::NoVersion:
        return CollectText::tr("no version of the list");
    case ShopperList::Problem::OtherVersion:
        return CollectText::tr("version %1 of the list is not one this program reads").arg(problem.number);
    case ShopperList::Problem::BadEntry:
        return CollectText::tr("entry %1 is malformed").arg(problem.number);
    case ShopperList::Problem::NotAFile:
        return CollectText::tr("not a regular file");
    case ShopperList::Problem::CannotOpen:
        return CollectText::tr("cannot be opened");
    case ShopperList::Problem::CannotRead:
        return CollectText::tr("cannot be read");
    }
    return CollectText::tr("not a list");
}

} // namespace Reasons
