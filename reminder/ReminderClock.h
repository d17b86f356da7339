#pragma once

#include "core/ItemTable.h"
#include "reminder/Clock.h"

#include <QByteArray>

// The tick of the window's clock timer: the clock text for the status bar and, while the
// reminder is on, how many offers start exactly five minutes from now.
class ReminderClock
{
public:
    ReminderClock(const ItemTable &table, const Clock &clock);

    struct Tick
    {
        QByteArray statusText; // "系统时间：" and the current date and time
        int alerts = 0; // offers starting in 300 seconds; each one plays the sound and shows the balloon
    };

    // Reads the clock once, so the status text and the alerts of one tick agree.
    Tick tick(bool reminderChecked) const;

    static const QByteArray &balloonText();

private:
    const ItemTable &m_table;
    const Clock &m_clock;
};
