/*
 * Turns failure records from fetching, writing files and reading the shopper's list into short
 * phrases in the user's language. Every phrase goes through the CollectText translation context,
 * so the translators that useLocaleLanguage installs apply to them. Each function switches on the
 * failure's kind, and kinds with no phrase of their own fall past the switch to a generic closing
 * phrase. ofList words errno-based causes through ofFile, so its phrase can hold another one in
 * brackets.
 */
#include "cli/Reasons.h"

#include "cli/RawArguments.h"
#include "cli/Translation.h"

#include <cerrno>

namespace Reasons {

// FetchError::None here means the transfer itself worked but the server's status counts as a
// failure, so the status number is the reason. Cancelled, Other and any unlisted kind end at the
// generic phrase below.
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

// None and Other, like any unlisted kind, reach the closing line, which shows error.error as a
// bare number.
QString ofFile(const FileError &error)
{
    switch (error.kind) {
    case FileError::None:
        break;
    case FileError::DiskFull:
        return CollectText::tr("disk full");
    case FileError::QuotaExceeded:
        return CollectText::tr("disk quota exceeded");
    case FileError::TooLarge:
        return CollectText::tr("file too large");
    case FileError::PermissionDenied:
        return CollectText::tr("permission denied");
    case FileError::ReadOnlyDisk:
        return CollectText::tr("read-only file system");
    case FileError::NotWritable:
        return CollectText::tr("not writable");
    case FileError::NoFolder:
        return CollectText::tr("no such folder");
    case FileError::IsFolder:
        return CollectText::tr("is a folder");
    case FileError::InUse:
        return CollectText::tr("file in use");
    case FileError::NameTooLong:
        return CollectText::tr("file name too long");
    case FileError::LinkLoop:
        return CollectText::tr("too many levels of symbolic links");
    case FileError::ForeignLink:
        // The path is raw bytes, and RawArguments::text keeps any bytes that are not UTF-8 as held
        // code points rather than dropping them.
        return CollectText::tr("%1 is another user's link in a shared folder and is not followed")
            .arg(RawArguments::text(error.path));
    case FileError::NotRegular:
        return CollectText::tr("not a regular file");
    case FileError::NoDevice:
        return CollectText::tr("device not available");
    case FileError::ReaderGone:
        return CollectText::tr("the reader has gone");
    case FileError::DiskError:
        return CollectText::tr("input/output error");
    case FileError::Cancelled:
        return CollectText::tr("cancelled");
    case FileError::Closed:
        return CollectText::tr("the descriptor is not open");
    case FileError::NoFreeName:
        return CollectText::tr("no free name beside it");
    case FileError::Other:
        break;
    }
    return CollectText::tr("system error %1").arg(error.error);
}

// The meaning of problem.number depends on the kind: a size bound in MB, an entry bound, a byte
// offset, a version, or an entry's index.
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
        // problem.error holds an errno value. Passing it through FileError::fromErrno and ofFile
        // words it the way the file phrases are worded, nested in brackets.
        return CollectText::tr("cannot be opened (%1)").arg(ofFile(FileError::fromErrno(problem.error)));
    case ShopperList::Problem::CannotRead:
        return CollectText::tr("cannot be read (%1)").arg(ofFile(FileError::fromErrno(problem.error)));
    }
    // Reached only for a kind that the switch does not list.
    return CollectText::tr("not a list");
}

} // namespace Reasons
