#pragma once

#include "files/FileError.h"

#include <QByteArray>

// What a path names once its links are followed, as open() would follow them but with the
// kernel's rule for sticky folders applied whatever fs.protected_symlinks says: in a folder
// everyone may write that has the sticky bit (/tmp), a link is followed only when it is this
// user's or the folder owner's, so that no one can lead a write to another user's file.
struct WriteTarget
{
    enum Kind { Missing, Regular, Folder, Other };
    QByteArray path;      // the end of the links, or the link through which it is written
    Kind kind = Missing;  // Other: a device, a FIFO, a socket
    bool through = false; // reached through a link in /proc that names an open file
    int descriptor = -1;  // that open file is this process's own descriptor

    static FileError resolve(const QByteArray &path, WriteTarget &target);
};

QByteArray folderOf(const QByteArray &path);
