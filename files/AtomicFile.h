#pragma once

#include "files/FileError.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

class CancelToken;

// Writes the bytes to `path` as cp, sort -o and editors do:
// - a regular file (or none yet) gets a temporary file beside it, renamed over it only once
//   everything is on disk, so that a failure leaves any earlier file as it was; the temporary
//   is unnamed where the file system allows, and one a signal interrupts is removed; the new
//   file takes the old one's mode, and its owner and group where this user may give them;
// - a link is followed: the file it leads to is replaced (or made, for a dangling link) and
//   the link stays; in a sticky folder everyone may write (/tmp), only a link of this user's
//   or of the folder's owner is followed, whatever the kernel's own rule says;
// - a link to a descriptor of this process (/dev/stdout, /dev/fd/N, /proc/self/fd/N) writes to
//   that descriptor as it stands, from its position and in its append mode, as writing to
//   standard output does;
// - a device, a FIFO or a link to another process's open file is opened and written as it is,
//   nothing made beside it; a FIFO waits for its reader (a cancel ends the wait);
// - a folder, a file the user may not write, or one no one may write (mode 0444, also for the
//   superuser) is refused.
// On failure returns the kind of failure, its errno and the path it concerns; nothing new is
// left behind.
// In a folder where no new file may be made, an existing file that may be written is rewritten
// in place instead, but only once the room for the new content is set aside: a file that would
// not fit keeps its old content.
// A cancel stops the write between chunks while the temporary file is written (the earlier file
// stays), and stops a device or FIFO whose reader takes no more (what it took stays taken); a
// file rewritten in place is always written to its end. Without a cancel token a stalled
// reader holds the write, as it would hold cp.
FileError writeFileAtomically(const QString &path, const QByteArrayList &chunks,
                              const CancelToken *cancel = nullptr);
// The same for a path as the file system spells it, bytes that are no UTF-8 included.
FileError writeFileAtomically(const QByteArray &localPath, const QByteArrayList &chunks,
                              const CancelToken *cancel = nullptr);

// For a file the program keeps for itself: only ever a regular file in its folder. Anything
// else standing at `localPath` (a link, a FIFO, a device) is refused as NotRegular and left as
// it is; otherwise as above. Uses none of Qt's globals, so a thread may still run it while the
// program's globals are destroyed.
FileError replaceRegularFile(const QByteArray &localPath, const QByteArrayList &chunks);
