#pragma once

#include "shopperlist/ShopperList.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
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

// Writes the list's file on a thread of its own, so that the window never waits on the disk: the
// latest list asked for is written, and one asked for while a write runs follows it. `done` runs
// on that thread after each write.
class ShopperListWriter
{
public:
    using Done = std::function<void(bool saved, const QString &reason)>;

    ShopperListWriter(QString path, Done done);
    // Writes what is still asked for, then ends the thread.
    ~ShopperListWriter();
    ShopperListWriter(const ShopperListWriter &) = delete;
    ShopperListWriter &operator=(const ShopperListWriter &) = delete;

    void write(std::vector<ShopperList::Entry> entries);
    // Waits at most `bound` for every list asked for so far to be written; true when it was.
    bool finish(std::chrono::milliseconds bound);
    // For a program that ends and cannot wait on a hung disk: the thread goes on alone, never
    // reporting again, and keeps this object, which is not to be deleted.
    void abandon();

private:
    void run();

    const QString m_path;
    const Done m_done;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<std::vector<ShopperList::Entry>> m_next; // guarded by m_mutex
    bool m_writing = false;                                // guarded by m_mutex
    bool m_stopping = false;                               // guarded by m_mutex
    bool m_abandoned = false;                              // guarded by m_mutex
    std::thread m_thread;
};
