/*
 * Loads the shopper's list and writes it back from a worker thread. A load that fails moves the
 * damaged file aside as ".bad" before anything can be saved over it. ShopperListWriter keeps only
 * the latest list asked for: write() replaces any list still waiting, and the thread serializes
 * and saves it, reporting each outcome through `done`. Before each save, the thread compares the
 * file's stamp with the one it last saw, and moves aside as ".outside" a file changed by something
 * else rather than replacing it. The destructor waits until the waiting list is written, while
 * abandon() lets the thread go.
 */
#include "shopperlist/ShopperListFile.h"

#include "files/AtomicFile.h"
#include "files/WriteTarget.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int AsideNames = 100;

// "<path><suffix>", "<path><suffix>.2", … up to the first name not taken. link() never
// replaces an existing file, so an earlier file moved aside is never lost either.
FileError moveAside(const QByteArray &from, const QByteArray &suffix, QByteArray &movedTo)
{
    for (int n = 1; n <= AsideNames; ++n) {
        const QByteArray to = from + suffix + (n == 1 ? QByteArray() : '.' + QByteArray::number(n));
        // Both names now refer to the file; if removing the old name fails, the new one is removed
        // again so the file stays only at `from`.
        if (link(from.constData(), to.constData()) == 0) {
            if (unlink(from.constData()) == 0) {
                movedTo = to;
                return {};
            }
            const int error = errno;
            unlink(to.constData());
            return FileError::fromErrno(error, from);
        }
        if (errno == EEXIST)
            continue;
        // A file system without hard links: a rename that checked first.
        struct stat taken
        {
        };
        if ((errno == EPERM || errno == EOPNOTSUPP) && lstat(to.constData(), &taken) != 0 &&
            ::rename(from.constData(), to.constData()) == 0) {
            movedTo = to;
            return {};
        }
        return FileError::fromErrno(errno, from);
    }
    // Every one of the AsideNames names is taken: the file stays where it is.
    return FileError::of(FileError::NoFreeName, from);
}

// As mkdir -p, private to the user as the data folders of the desktop are.
FileError makeFolder(const QByteArray &folder)
{
    if (mkdir(folder.constData(), 0700) == 0 || errno == EEXIST)
        return {};
    const QByteArray parent = folderOf(folder);
    // Only a missing parent is worth creating; the recursion stops when the parent is the folder
    // itself.
    if (errno != ENOENT || parent == folder)
        return FileError::fromErrno(errno, folder);
    if (FileError error = makeFolder(parent); error.failed())
        return error;
    // EEXIST counts as success here too, since something else may have made the folder in the
    // meantime.
    if (mkdir(folder.constData(), 0700) == 0 || errno == EEXIST)
        return {};
    return FileError::fromErrno(errno, folder);
}

FileError saveBytes(const QByteArray &path, const QByteArray &bytes)
{
    if (FileError error = makeFolder(folderOf(path)); error.failed())
        return error;
    return replaceRegularFile(path, {bytes});
}

ShopperListWriter::Stamp stampOf(const QByteArray &path)
{
    struct stat info
    {
    };
    // A missing path gives the default stamp, which save() takes as nothing there.
    if (lstat(path.constData(), &info) != 0)
        return {};
    const auto nanoseconds = [](const timespec &time) {
        return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    };
    // The inode change time is kept with the modification time: unlike the modification time, it
    // cannot be set back, so a rewrite shows even when the modification time is restored.
    return {true,
            quint64(info.st_dev),
            quint64(info.st_ino),
            qint64(info.st_size),
            nanoseconds(info.st_mtim),
            nanoseconds(info.st_ctim)};
}

bool isRegular(const QByteArray &path)
{
    struct stat info
    {
    };
    return lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

ShopperListFile::Loaded ShopperListFile::load(const QString &path)
{
    Loaded loaded;
    ShopperList::Problem problem;
    if (std::optional<std::vector<ShopperList::Entry>> entries = ShopperList::read(path, &problem)) {
        loaded.entries = std::move(*entries);
        return loaded;
    }
    loaded.problem = problem;
    QByteArray movedTo;
    loaded.moveProblem = moveAside(QFile::encodeName(path), ".bad", movedTo);
    loaded.movedTo = QFile::decodeName(movedTo);
    // Saving over a damaged file that stayed in place would lose it, so the list is writable only
    // once it was moved aside.
    loaded.writable = !loaded.moveProblem.failed();
    return loaded;
}

FileError ShopperListFile::save(const QString &path, const std::vector<ShopperList::Entry> &entries)
{
    return saveBytes(QFile::encodeName(path), ShopperList::serialize(entries));
}

ShopperListWriter::ShopperListWriter(QString path, Done done)
    : m_path(std::move(path)), m_localPath(QFile::encodeName(m_path)), m_done(std::move(done)),
      m_known(stampOf(m_localPath))
{
    m_thread = std::thread([this] { run(); });
}

ShopperListWriter::~ShopperListWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ShopperListWriter::write(std::vector<ShopperList::Entry> entries)
{
    {
        std::lock_guard lock(m_mutex);
        // A list still waiting is replaced: only the latest one is written.
        m_next = std::move(entries);
    }
    m_wake.notify_all();
}

bool ShopperListWriter::finish(std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_mutex);
    // True once nothing waits and no save runs; false when `bound` passes first.
    return m_wake.wait_for(lock, bound, [this] { return !m_next && !m_writing; });
}

void ShopperListWriter::abandon()
{
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.detach();
}

// On the thread, with nothing of Qt's but byte arrays: once abandoned it may run while the
// program's globals are destroyed.
ShopperListWriter::Outcome ShopperListWriter::save(const QByteArray &bytes)
{
    Outcome outcome;
    const Stamp now = stampOf(m_localPath);
    // A differing stamp means the file was written by something else since; it is moved aside
    // first, and nothing is written if that fails.
    if (now.exists && now != m_known && isRegular(m_localPath)) {
        outcome.error = moveAside(m_localPath, ".outside", outcome.outsideKeptAt);
        if (outcome.error.failed())
            return outcome;
    }
    outcome.error = saveBytes(m_localPath, bytes);
    // After a move aside the stamp is taken again even when saving failed, so it describes what is
    // at the path now rather than the file moved away.
    if (!outcome.error.failed() || !outcome.outsideKeptAt.isEmpty())
        m_known = stampOf(m_localPath);
    return outcome;
}

// A stop still writes the list last asked for: an entry the shopper added is never lost.
void ShopperListWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_next || m_stopping; });
        if (!m_next)
            return;
        const std::vector<ShopperList::Entry> entries = std::move(*m_next);
        m_next.reset();
        m_writing = true;
        // Serialized without the lock, so callers of write() and finish() are not held up.
        lock.unlock();
        const QByteArray bytes = ShopperList::serialize(entries);
        lock.lock();
        if (m_abandoned)
            return;
        lock.unlock();
        const Outcome outcome = save(bytes);
        lock.lock();
        // Under the lock: once abandoned, whatever `done` reports to may be gone.
        if (m_abandoned)
            return;
        m_done(outcome);
        // Cleared only after `done`, so finish() returns once the outcome has been reported.
        m_writing = false;
        m_wake.notify_all();
    }
}
