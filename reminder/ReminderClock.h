#pragma once

#include "core/ItemTable.h"
#include "reminder/Clock.h"

#include <QByteArray>
#include <QByteArrayList>

// The tick of the window's clock timer: the clock text for the status bar and, while the
// reminder is on, which offers start exactly five minutes from now.
class ReminderClock
{
public:
    ReminderClock(const ItemTable &table, const Clock &clock);

    struct Tick
    {
        QByteArray statusText; // "系统时间：" and the current date and time
        // The time text (column 0) of every row whose offer starts in 300 seconds, in row
        // order. However many there are, the tick alerts once: what the user would hear and
        // see after that many alerts in a row is one sound from its beginning and one balloon.
        QByteArrayList alertTimes;
    };

    // Reads the clock once, so the status text and the alerts of one tick agree.
    Tick tick(bool reminderChecked) const;

    static const QByteArray &balloonText();

private:
    const ItemTable &m_table;
    const Clock &m_clock;
};
