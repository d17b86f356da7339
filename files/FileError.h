#pragma once

#include <QByteArray>

// Why a file could not be written, as a kind the window and the command word in their own
// language, with the errno behind it and the path it concerns.
struct FileError
{
    enum Kind {
        None,
        DiskFull,
        QuotaExceeded,
        TooLarge,
        PermissionDenied,
        ReadOnlyDisk,
        NotWritable, // a folder that takes no new file: /proc, /sys
        NoFolder,
        IsFolder,
        InUse,
        NameTooLong,
        LinkLoop,
        ForeignLink, // another user's link in a sticky folder everyone may write
        NotRegular,  // where only a regular file may stand: a FIFO, a device, a link
        NoDevice,
        ReaderGone,
        DiskError,
        Cancelled,
        Closed,     // a descriptor that is not open
        NoFreeName, // every name beside the file is taken
        Other,      // see `error`
    };

    Kind kind = None;
    int error = 0;   // the errno behind the kind; 0 where none is
    QByteArray path; // the file it concerns, as the file system spells it; may be empty

    bool failed() const { return kind != None; }

    // The one table from errno to kind.
    static FileError fromErrno(int error, const QByteArray &path = {});
    static FileError of(Kind kind, const QByteArray &path = {}) { return {kind, 0, path}; }
};
