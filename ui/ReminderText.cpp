/*
 * Words the reminder's texts in GBK from times and counts only. These are the clock line, the next
 * start with its time left split into hours, minutes and seconds, and the fixed texts for a day
 * without starts and for the balloon.
 */
#include "ui/ReminderText.h"

#include "core/Gbk.h"
#include "reminder/DateTimeText.h"

namespace {

QByteArray number(qint64 n)
{
    return QByteArray::number(n);
}

// "1 小时 5 分 3 秒", "4 分 32 秒", "32 秒": the larger units only when they count.
QByteArray durationText(qint64 seconds)
{
    QByteArray text;
    if (seconds >= 3600)
        text += number(seconds / 3600) + GBK(" 小时 ");
    // Minutes are taken modulo 60 so that hours are not counted twice. For example, 3903 s gives
    // "1 小时 5 分 3 秒" and 272 s gives "4 分 32 秒".
    if (seconds >= 60)
        text += number(seconds / 60 % 60) + GBK(" 分 ");
    return text + number(seconds % 60) + GBK(" 秒");
}

} // namespace

QByteArray ReminderText::clock(const QDateTime &now)
{
    return GBK("系统时间：") + dateTimeText(now);
}

QByteArray ReminderText::nextStart(const NextStart &next)
{
    const QTime time = next.start.time();
    // Seconds show only when non-zero: 10:00:00 gives "10:00" and 10:00:30 gives "10:00:30".
    const QString clock =
        time.toString(time.second() == 0 ? QStringLiteral("H:mm") : QStringLiteral("H:mm:ss"));
    return GBK("下一场 ") + clock.toLatin1() + GBK("（还有 ") + durationText(next.secondsLeft) + GBK("）：") +
           number(next.offers) + GBK(" 件，已选 ") + number(next.chosen) + GBK(" 件");
}

QByteArray ReminderText::noNextStart()
{
    return GBK("Tessarine：今天没有待开始的秒杀");
}

const QByteArray &ReminderText::balloon()
{
    return GBK("注意，还有５分钟就有秒杀了");
}
