#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

class CancelToken;

// Not an errno: why a file cannot be made in /proc or /sys.
constexpr int NotWritableError = -1;

// Writes the bytes to `path` as cp, sort -o and editors do:
// - a regular file (or none yet) gets a temporary file beside it, renamed over it only once
//   everything is on disk, so that a failure leaves any earlier file as it was; the temporary
//   is unnamed where the file system allows, and one a signal interrupts is removed;
// - a link is followed: the file it leads to is replaced (or made, for a dangling link) and
//   the link stays;
// - a device, a FIFO or a link to an open file (/dev/stdout, /proc/self/fd/N) is opened and
//   written as it is, nothing made beside it; a FIFO waits for its reader (a cancel ends the
//   wait);
// - a folder, or a file the user may not write, is refused.
// On failure returns false with the reason, in the user's words (磁盘已满, 没有权限, ...), in
// `reason`, and its errno in `error` (NotWritableError where the file system takes no new file
// in a folder that exists: /proc, /sys); nothing new is left behind.
// In a folder where no new file may be made, an existing file that may be written is rewritten
// in place instead, but only once the room for the new content is set aside: a file that would
// not fit keeps its old content.
// A cancel stops the write between chunks while the temporary file is written (the earlier file
// stays), and stops a device or FIFO whose reader takes no more (what it took stays taken); a
// file rewritten in place is always written to its end. Without a cancel token a stalled
// reader holds the write, as it would hold cp.
bool writeFileAtomically(const QString &path, const QByteArrayList &chunks, QString &reason,
                         const CancelToken *cancel = nullptr, int *error = nullptr);
// The same for a path as the file system spells it, bytes that are no UTF-8 included.
bool writeFileAtomically(const QByteArray &localPath, const QByteArrayList &chunks, QString &reason,
                         const CancelToken *cancel = nullptr, int *error = nullptr);
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString &reason);
