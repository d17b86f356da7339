#include "shopperlist/ShopperListFile.h"

#include "files/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int BadNames = 100;

// link() never replaces an existing file, so an earlier damaged file is never lost either.
bool moveAside(const QString &path, QString &movedTo, QString &problem)
{
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1; n <= BadNames; ++n) {
        const QString to =
            path + QStringLiteral(".bad") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        const QByteArray target = QFile::encodeName(to);
        if (link(from.constData(), target.constData()) == 0) {
            if (unlink(from.constData()) == 0) {
                movedTo = to;
                return true;
            }
            const int error = errno;
            unlink(target.constData());
            problem = QString::fromLocal8Bit(std::strerror(error));
            return false;
        }
        if (errno == EEXIST)
            continue;
        // A file system without hard links: a rename that checked first.
        if ((errno == EPERM || errno == EOPNOTSUPP) && !QFileInfo::exists(to) &&
            ::rename(from.constData(), target.constData()) == 0) {
            movedTo = to;
            return true;
        }
        problem = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    problem = QStringLiteral("旁边已有太多 .bad 文件");
    return false;
}

} // namespace

ShopperListFile::Loaded ShopperListFile::load(const QString &path)
{
    Loaded loaded;
    QString reason;
    if (std::optional<std::vector<ShopperList::Entry>> entries = ShopperList::read(path, reason)) {
        loaded.entries = std::move(*entries);
        return loaded;
    }
    loaded.problem = reason;
    loaded.writable = moveAside(path, loaded.movedTo, loaded.moveProblem);
    return loaded;
}

bool ShopperListFile::save(const QString &path, const std::vector<ShopperList::Entry> &entries,
                           QString &reason)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        reason = QStringLiteral("无法建立文件夹 %1").arg(folder);
        return false;
    }
    return writeFileAtomically(path, ShopperList::serialize(entries), reason);
}

ShopperListWriter::ShopperListWriter(QString path, Done done)
    : m_path(std::move(path)), m_done(std::move(done))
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
        m_next = std::move(entries);
    }
    m_wake.notify_all();
}

bool ShopperListWriter::finish(std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_mutex);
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
        lock.unlock();
        QString reason;
        const bool saved = ShopperListFile::save(m_path, entries, reason);
        lock.lock();
        // Under the lock: once abandoned, whatever `done` reports to may be gone.
        if (m_abandoned)
            return;
        m_done(saved, reason);
        m_writing = false;
        m_wake.notify_all();
    }
}
