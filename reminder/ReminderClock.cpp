#include "reminder/ReminderClock.h"

#include "core/Gbk.h"
#include "reminder/DateTimeText.h"
#include "reminder/StartTimeReader.h"

ReminderClock::ReminderClock(const ItemTable &table, const Clock &clock) : m_table(table), m_clock(clock) {}

ReminderClock::Tick ReminderClock::tick(bool reminderChecked) const
{
    const QDateTime now = m_clock.now();
    Tick result{GBK("系统时间：") + dateTimeText(now), {}};
    if (!reminderChecked)
        return result;
    // One indivisible pass over the time column: rows a job adds or deletes meanwhile are
    // seen either wholly or not at all.
    const StartTimeReader reader(now);
    m_table.visitColumn(0, [&](const QByteArray &time) {
        if (reader.startsInFiveMinutes(time))
            result.alertTimes.append(time);
    });
    return result;
}

const QByteArray &ReminderClock::balloonText()
{
    return GBK("注意，还有５分钟就有秒杀了");
}
