#pragma once

#include "core/ItemTable.h"
#include "reminder/Clock.h"
#include "reminder/StartTimeIndex.h"

#include <QByteArray>
#include <QSet>

#include <map>
#include <optional>
#include <vector>

// The tick of the window's clock timer: the clock text for the status bar and, while the
// reminder is on, the offers to alert. An offer alerts in the second five minutes before it
// starts; one collected after that second and not yet started alerts at the first tick after
// it is collected. An offer (its item address and name at one start) alerts once in a run,
// however often it is collected or ticked over; rows naming the same offer alert as one. Each
// row's start is read once, when its time is written, so a tick costs the same at any size of
// the table.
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
    };

    // Reads the clock once, so the status text and the alerts of one tick agree.
    Tick tick(bool reminderChecked);
    void setClock(const Clock &clock) { m_clock = &clock; }

    static const QByteArray &balloonText();

private:
    std::vector<quint64> readTimes();

    ItemTable &m_table;
    std::optional<ItemTable::ChangeReader> m_reader; // opened at the first tick
    const Clock *m_clock;
    StartTimeIndex m_index;
    std::vector<quint64> m_unfinished; // rows just written whose name and address were still empty
    // The offers alerted, by their start in wall-clock seconds; dropped once they have started.
    // An offer stands for itself by a hash of its address and name. A QSet, not a set of nodes:
    // an alert of 20,000 offers would allocate and later free as many.
    std::map<qint64, QSet<std::size_t>> m_alerted;
};
