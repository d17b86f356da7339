#pragma once

#include "files/FileError.h"
#include "shopperlist/ShopperList.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The list's file as the window keeps it: read once at start, written whole at each change,
// only ever as a regular file in its folder.
namespace ShopperListFile {

struct Loaded
{
    std::vector<ShopperList::Entry> entries;
    std::optional<ShopperList::Problem> problem; // why the file could not be read
    QString movedTo; // where the unreadable file went; empty when it could not be moved
    FileError moveProblem;
    // False when an unreadable file still stands at the path: it is never written over.
    bool writable = true;
};

// Reads the list at `path`. A file that cannot be read is moved aside to "<path>.bad" (or
// "<path>.bad.2", … when that is taken) and the list starts empty.
Loaded load(const QString &path);

// Writes the list as a regular file, making its folder first. A link, a FIFO or a device in its
// place is refused (NotRegular) and left as it is.
FileError save(const QString &path, const std::vector<ShopperList::Entry> &entries);

} // namespace ShopperListFile

// Writes the list's file on a thread of its own, so that the window never waits on the disk: the
// latest list asked for is written, and one asked for while a write runs follows it. `done` runs
// on that thread after each write.
//
// A file changed by someone else since the writer last saw it (edited by hand while the window
// runs) is not written over: it is moved aside to "<path>.outside" (or ".outside.2", …) first,
// and the write says where it went; where it cannot be moved, the list is not written.
class ShopperListWriter
{
public:
    struct Outcome
    {
        FileError error;          // failed() when the list was not written
        QByteArray outsideKeptAt; // where a version written by someone else went; empty when none
    };
    using Done = std::function<void(const Outcome &outcome)>;

    // Takes the file as it stands now as the one the window read.
    ShopperListWriter(QString path, Done done);
    // Writes what is still asked for, then ends the thread.
    ~ShopperListWriter();
    ShopperListWriter(const ShopperListWriter &) = delete;
    ShopperListWriter &operator=(const ShopperListWriter &) = delete;

    void write(std::vector<ShopperList::Entry> entries);
    // Waits at most `bound` for every list asked for so far to be written; true when it was.
    bool finish(std::chrono::milliseconds bound);
    // For a program that ends and cannot wait on a hung disk: the thread goes on alone, never
    // reporting again and touching none of Qt's globals, and keeps this object, which is not to
    // be deleted.
    void abandon();

    // What identifies one version of the file.
    struct Stamp
    {
        bool exists = false;
        quint64 device = 0, inode = 0;
        qint64 size = 0, modified = 0, changed = 0; // times in nanoseconds
        bool operator==(const Stamp &) const = default;
    };

private:
    void run();
    Outcome save(const QByteArray &bytes);

    const QString m_path;
    const QByteArray m_localPath;
    const Done m_done;
    Stamp m_known; // the file as last read or written; only the thread touches it once started
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<std::vector<ShopperList::Entry>> m_next; // guarded by m_mutex
    bool m_writing = false;                                // guarded by m_mutex
    bool m_stopping = false;                               // guarded by m_mutex
    bool m_abandoned = false;                              // guarded by m_mutex
    std::thread m_thread;
};
