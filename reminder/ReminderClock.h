#pragma once

#include "core/ItemTable.h"
#include "reminder/Clock.h"
#include "reminder/NextStart.h"
#include "reminder/StartTimeIndex.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QSet>

#include <map>
#include <optional>
#include <vector>

class StartTimeReader;

// The tick of the window's clock timer: the time for the status bar's clock and, while the
// reminder is on, the offers to alert. An offer alerts in the second five minutes before it
// starts; one collected after that second and not yet started alerts at the first tick after
// it is collected. An offer (its item address and name at one start) alerts once in a run,
// however often it is collected or ticked over; rows naming the same offer alert as one. Each
// row's start is read once, when its time is written, so a tick costs the same at any size of
// the table.
//
// Offers the shopper chose (by item address) alert in the same way also while the reminder is
// off, and are told again in the second they start. An offer chosen after its alert second and
// before its start alerts at the next tick. Offers whose page opens at their start (到点打开) are
// given out in their start second as well.
//
// A tick handles every second since the tick before it, so a tick that comes late (a busy
// window, a suspended machine) alerts late rather than never, and never twice. An offer that has
// started by then gets no five-minute alert; a start is told and opened late only within
// CatchUpSeconds of it: after a longer gap the shopper would be sent to pages long sold out.
class ReminderClock
{
public:
    ReminderClock(ItemTable &table, const Clock &clock);
    ~ReminderClock();
    ReminderClock(const ReminderClock &) = delete;
    ReminderClock &operator=(const ReminderClock &) = delete;

    // How late a start is still told and its page still opened.
    static constexpr qint64 CatchUpSeconds = 120;
    // How long before its start an offer alerts.
    static constexpr qint64 AlertSeconds = 300;

    struct Offer
    {
        quint64 rowId;
        QByteArray time, name, price, address;
        // Alerted because it came into the table (or was chosen) after its alert second.
        bool caughtUp = false;
    };
    struct Tick
    {
        QDateTime now;
        // The offers that alert now, in row order. However many there are, the tick alerts
        // once: one sound, one balloon, one notification.
        std::vector<Offer> alerts;
        // The chosen offers that start in this second (or in the seconds a late tick skipped),
        // in order of their start and row.
        std::vector<Offer> starts;
        // The same for the offers whose page opens at their start.
        std::vector<Offer> opens;
        // Counts the table's emptyings (one per collection): the offers caught up in ticks of the
        // same number came in with the same collection.
        quint64 collection = 0;
    };

    // Reads the clock once, so the clock the window shows and the alerts of one tick agree.
    Tick tick(bool reminderChecked);
    void setClock(const Clock &clock) { m_clock = &clock; }
    // The first start of today after `now` among the rows read by the ticks so far, with how
    // many of its rows are of chosen offers.
    std::optional<NextStart> nextStart(const QDateTime &now);
    QDateTime now() const { return m_clock->now(); }
    // The item addresses of the chosen offers.
    void setChosen(QSet<QByteArray> addresses);
    // The item addresses of the offers whose page opens at their start.
    void setOpening(const QSet<QByteArray> &addresses);
    // The time texts of the table's rows of the chosen and the opening offers, by address, as of
    // the last tick. Reads only those offers' rows: the whole table is read only when an address
    // is chosen or marked, and the rows written later are found in the changes the ticks read.
    QHash<QByteArray, QByteArrayList> listedTimes();

private:
    std::vector<quint64> readTimes();
    std::vector<quint64> findListedRows(const QSet<QByteArray> &addresses);
    void noteListedRows(const ItemTable::ChangeBatches &changes);
    bool listed(const QByteArray &address) const;
    void startsSince(qint64 first, qint64 now, Tick &result);
    std::vector<quint64> alertRows(qint64 first, const StartTimeReader &reader);
    int chosenRowsAt(int second);
    void collect(const std::vector<quint64> &rows, qint64 midnight, const QSet<QByteArray> *only,
                 const std::vector<quint64> &written, std::map<qint64, QSet<std::size_t>> &told,
                 std::vector<Offer> &offers);

    ItemTable &m_table;
    std::optional<ItemTable::ChangeReader> m_reader; // opened at the first tick
    const Clock *m_clock;
    StartTimeIndex m_index;
    std::vector<quint64> m_unfinished; // rows just written whose name and address were still empty
    // The offers alerted, by their start in wall-clock seconds; dropped once they have started.
    // An offer stands for itself by a hash of its address and name. A QSet, not a set of nodes:
    // an alert of 20,000 offers would allocate and later free as many.
    std::map<qint64, QSet<std::size_t>> m_alerted;
    std::map<qint64, QSet<std::size_t>> m_startTold; // the same for the start-second notices
    std::map<qint64, QSet<std::size_t>> m_opened;    // and for the pages opened
    std::optional<qint64> m_lastSecond;              // the wall-clock second the last tick handled
    QSet<QByteArray> m_chosen;
    QSet<QByteArray> m_opening;
    std::vector<quint64> m_justChosen; // rows of offers chosen since the last tick
    // Rows that held a chosen or opening offer's address when last looked at, by that address;
    // some may have gone or changed since.
    QHash<QByteArray, std::vector<quint64>> m_listedRows;
};
