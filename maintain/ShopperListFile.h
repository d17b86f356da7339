#pragma once

#include "maintain/ShopperList.h"

#include <QString>

#include <vector>

// The list's file as the window keeps it: read once at start, written whole at each change.
namespace ShopperListFile {

struct Loaded
{
    std::vector<ShopperList::Entry> entries;
    QString problem; // why the file could not be read; empty when it could (or was not there)
    QString movedTo; // where the unreadable file went; empty when it could not be moved
    QString moveProblem;
    // False when an unreadable file still stands at the path: it is never written over.
    bool writable = true;
};

// Reads the list at `path`. A file that cannot be read is moved aside to "<path>.bad" (or
// "<path>.bad.2", … when that is taken) and the list starts empty.
Loaded load(const QString &path);

// Writes the list atomically, making its folder first; false with the reason in `reason`.
bool save(const QString &path, const std::vector<ShopperList::Entry> &entries, QString &reason);

} // namespace ShopperListFile
