/*
 * Runs the restock watch on its own thread. watch and unwatch edit two address-keyed maps under
 * one mutex. The thread sleeps on a condition variable until the interval passes, roundNow asks or
 * stop is set. Each round takes a snapshot of the targets, fetches their pages with the shared
 * cancel token, updates the known stocks under the mutex, writes them into the table and reports
 * the rises through the callback. stop cancels, wakes and joins.
 */
#include "maintain/RestockWatch.h"

#include "collect/ItemDetail.h"
#include "core/ItemTable.h"
#include "core/PageBatch.h"
#include "core/Text.h"

#include <QSet>

namespace {

// Anything toNumber reads as 0 or less, an empty stock included, counts as out of stock.
bool inStock(const QByteArray &stock)
{
    return toNumber(stock) > 0;
}

} // namespace

RestockWatch::RestockWatch(ItemTable &table, RoundDone roundDone, std::chrono::milliseconds interval)
    : m_table(table), m_roundDone(std::move(roundDone)), m_interval(interval)
{
    // The thread starts in the body, after every member is initialised, because run() at once
    // reads m_interval, m_mutex and the maps.
    m_thread = std::thread([this] { run(); });
}

RestockWatch::~RestockWatch()
{
    // Joining keeps the thread from touching a destroyed watch. After an explicit stop the thread
    // is no longer joinable, so this only sets the flags again.
    stop();
}

void RestockWatch::watch(const QByteArray &address, const QByteArray &stock, const QByteArray &name)
{
    if (address.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    m_known.insert(address, stock);
    m_names.insert(address, name);
}

void RestockWatch::unwatch(const QByteArray &address)
{
    std::lock_guard lock(m_mutex);
    m_known.remove(address);
    m_names.remove(address);
}

QHash<QByteArray, QByteArray> RestockWatch::knownStocks() const
{
    std::lock_guard lock(m_mutex);
    return m_known;
}

void RestockWatch::roundNow()
{
    {
        std::lock_guard lock(m_mutex);
        m_roundAsked = true;
    }
    m_wake.notify_one();
}

void RestockWatch::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_cancel.cancel();
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

// One round at a time: the next is due an interval after the last one began, or at once when the
// last one took longer.
void RestockWatch::run()
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(m_mutex);
    Clock::time_point due = Clock::now() + m_interval;
    for (;;) {
        // The predicate absorbs spurious wakeups; `due` is captured by value, so each wait checks
        // its own deadline.
        m_wake.wait_until(lock, due,
                          [this, due] { return m_stopping || m_roundAsked || Clock::now() >= due; });
        if (m_stopping)
            return;
        m_roundAsked = false;
        const Clock::time_point began = Clock::now();
        // The next deadline counts from this round's start. With a 30 s interval and a 40 s round,
        // `due` has already passed when the round ends, so the next round starts at once.
        due = began + m_interval;
        if (m_known.isEmpty())
            continue;
        // The lock is released for the round so that watch, unwatch and knownStocks stay usable;
        // the callback retakes it for each page.
        lock.unlock();
        runRound();
        lock.lock();
    }
}

std::vector<RestockWatch::Restock> RestockWatch::targets() const
{
    QHash<QByteArray, QByteArray> watched;
    QHash<QByteArray, QByteArray> names;
    {
        std::lock_guard lock(m_mutex);
        watched = m_known;
        names = m_names;
    }
    std::vector<Restock> targets;
    QSet<QByteArray> seen;
    m_table.visitRows([&](quint64 rowId, const ItemTable::Cells &cells) {
        const QByteArray &address = cells[Column::ItemUrl];
        if (watched.contains(address) && !seen.contains(address)) {
            seen.insert(address);
            targets.push_back({rowId, cells});
        }
    });
    for (auto it = watched.cbegin(); it != watched.cend(); ++it) {
        if (seen.contains(it.key()))
            continue;
        Restock offer;
        offer.cells[Column::Name] = names.value(it.key());
        offer.cells[Column::Stock] = it.value();
        offer.cells[Column::ItemUrl] = it.key();
        targets.push_back(std::move(offer));
    }
    return targets;
}

void RestockWatch::runRound()
{
    std::vector<Restock> targets = this->targets();
    QList<QByteArray> addresses;
    addresses.reserve(qsizetype(targets.size()));
    for (const Restock &target : targets)
        addresses.append(target.cells[Column::ItemUrl]);

    std::vector<bool> restocked(targets.size(), false);
    QHash<QByteArray, QByteArray> readStocks;
    fetchPagesSideBySide(addresses, PagesInFlight, &m_cancel, [&](qsizetype index, const QByteArray &page) {
        if (page.isEmpty())
            return;
        const QByteArray &address = addresses.at(index);
        const QByteArray stock = extractStock(page);
        std::lock_guard lock(m_mutex);
        const auto known = m_known.find(address);
        if (known == m_known.end()) // unwatched meanwhile
            return;
        // Known "" and read "3" gives true; known "2" and read "5" gives false. Only a rise from
        // zero or empty counts.
        restocked[std::size_t(index)] = !inStock(*known) && inStock(stock);
        *known = stock;
        readStocks.insert(address, stock);
        targets[std::size_t(index)].cells[Column::Stock] = stock;
    });
    // A cancelled round writes nothing to the table and reports nothing, though the known stocks
    // it already updated stay updated.
    if (m_cancel.isCancelled())
        return;
    m_table.setCellsByKey(Column::ItemUrl, Column::Stock, readStocks);

    std::vector<Restock> restocks;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (restocked[i])
            restocks.push_back(std::move(targets[i]));
    }
    // Called without the mutex held.
    m_roundDone(restocks);
}
