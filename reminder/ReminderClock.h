#pragma once

#include "core/ItemTable.h"
#include "reminder/Clock.h"
#include "reminder/NextStart.h"
#include "reminder/StartTimeIndex.h"

#include <QByteArray>
#include <QSet>

#include <map>
#include <optional>
#include <vector>

class StartTimeReader;

// The tick of the window's clock timer: the clock text for the status bar and, while the
// reminder is on, the offers to alert. An offer alerts in the second five minutes before it
// starts; one collected after that second and not yet started alerts at the first tick after
// it is collected. An offer (its item address and name at one start) alerts once in a run,
// however often it is collected or ticked over; rows naming the same offer alert as one. Each
// row's start is read once, when its time is written, so a tick costs the same at any size of
// the table.
//
// Offers the shopper chose (by item address) alert in the same way also while the reminder is
// off, and are told again in the second they start. An offer chosen after its alert second and
// before its start alerts at the next tick.
class ReminderClock
{
public:
    ReminderClock(ItemTable &table, const Clock &clock);
    ~ReminderClock();
    ReminderClock(const ReminderClock &) = delete;
    ReminderClock &operator=(const ReminderClock &) = delete;

    struct Offer
    {
        quint64 rowId;
        QByteArray time, name, price, address;
    };
    struct Tick
    {
        QDateTime now;
        QByteArray statusText; // "系统时间：" and the current date and time
        // The offers that alert now, in row order. However many there are, the tick alerts
        // once: one sound, one balloon, one notification.
        std::vector<Offer> alerts;
        // The chosen offers that start in this second, in row order.
        std::vector<Offer> starts;
    };

    // Reads the clock once, so the status text and the alerts of one tick agree.
    Tick tick(bool reminderChecked);
    void setClock(const Clock &clock) { m_clock = &clock; }
    // The first start of today after `now` among the rows read by the ticks so far, with how
    // many of its rows are of chosen offers.
    std::optional<NextStart> nextStart(const QDateTime &now);
    QDateTime now() const { return m_clock->now(); }
    // The item addresses of the chosen offers.
    void setChosen(QSet<QByteArray> addresses);

    static const QByteArray &balloonText();

private:
    std::vector<quint64> readTimes();
    std::vector<Offer> startsNow(const StartTimeReader &reader);
    int chosenRowsAt(int second);
    void collect(const std::vector<quint64> &rows, const StartTimeReader &reader, bool everyOffer,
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
    QSet<QByteArray> m_chosen;
    std::vector<quint64> m_justChosen; // rows of offers chosen since the last tick
};
