#pragma once

#include "core/CancelToken.h"
#include "core/ItemTable.h"

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Watches offers for restock, by item address, for as long as it lives. Every `interval` it reads
// the item pages of the watched offers, two at a time, on a thread of its own, whether their rows
// stand in the table or not (a filtered collection, or a list read at start before any); a round
// that takes longer than the interval delays the next rather than running beside it. A watch
// outlives its rows: rows collected again with the same address are watched again.
//
// What the watch compares is the stock it last knew: the row's when the watch began, then each
// page it read. A page that could not be read teaches nothing (a network failure is no sell-out);
// a page read without a stock count counts as empty, as everywhere else. A stock that changed is
// written into column 5 of the offer's rows.
class RestockWatch
{
public:
    // An offer back in stock: its first row as the round found it, with the stock read; for an
    // offer in no row, identity 0 and the name the watch was given.
    struct Restock
    {
        quint64 rowId = 0;
        ItemTable::Cells cells;
    };
    // Runs on the watch's thread after every round, with the offers that went from 0 or empty
    // to more than 0 in it, in table order (often none).
    using RoundDone = std::function<void(const std::vector<Restock> &restocks)>;

    static constexpr std::chrono::milliseconds DefaultInterval{30000};
    static constexpr int PagesInFlight = 2;

    RestockWatch(ItemTable &table, RoundDone roundDone, std::chrono::milliseconds interval = DefaultInterval);
    ~RestockWatch();
    RestockWatch(const RestockWatch &) = delete;
    RestockWatch &operator=(const RestockWatch &) = delete;

    // `stock` is the stock the offer shows now (or was last known), `name` what an alert calls it
    // while it is in no row.
    void watch(const QByteArray &address, const QByteArray &stock, const QByteArray &name = {});
    void unwatch(const QByteArray &address);
    // The stock last known of each watched offer, by address.
    QHash<QByteArray, QByteArray> knownStocks() const;
    // A round as soon as the running one (if any) has ended, instead of at the next interval.
    void roundNow();
    // Aborts the running round and ends the thread; nothing is reported after it returns.
    void stop();

private:
    void run();
    void runRound();
    // The first row of every watched offer in the table, then the offers in no row.
    std::vector<Restock> targets() const;

    ItemTable &m_table;
    const RoundDone m_roundDone;
    const std::chrono::milliseconds m_interval;
    CancelToken m_cancel;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QHash<QByteArray, QByteArray> m_known; // address -> the stock last known; guarded by m_mutex
    QHash<QByteArray, QByteArray> m_names; // address -> the name given; guarded by m_mutex
    bool m_roundAsked = false;             // guarded by m_mutex
    bool m_stopping = false;               // guarded by m_mutex
    std::thread m_thread;
};
