/*
 * Formats date-times as GBK text without leading zeros and reads text back through
 * DateTimeScanner, falling back to smallestDateTime. secondsBetween subtracts wall-clock readings,
 * so offsets and daylight-saving shifts do not enter.
 */
#include "reminder/DateTimeText.h"

#include "core/Gbk.h"

namespace {

qint64 wallSeconds(const QDateTime &t)
{
    const QDateTime valid = t.isValid() ? t : smallestDateTime();
    // Milliseconds are cut off by the integer division. An invalid time counts as
    // smallestDateTime.
    return valid.date().toJulianDay() * 86400 + valid.time().msecsSinceStartOfDay() / 1000;
}

} // namespace

QByteArray dateText(const QDateTime &t)
{
    const QDate date = t.date();
    return QByteArray::number(date.year()) + GBK("年") + QByteArray::number(date.month()) + GBK("月") +
           QByteArray::number(date.day()) + GBK("日");
}

QByteArray dateTimeText(const QDateTime &t)
{
    const QTime time = t.time();
    QByteArray text = dateText(t);
    // The time part stops at the last nonzero field. Example: 9:00:03 gives "9时0分3秒", while
    // 9:00:00 gives "9时".
    if (time.second() != 0)
        text += QByteArray::number(time.hour()) + GBK("时") + QByteArray::number(time.minute()) + GBK("分") +
                QByteArray::number(time.second()) + GBK("秒");
    else if (time.minute() != 0)
        text += QByteArray::number(time.hour()) + GBK("时") + QByteArray::number(time.minute()) + GBK("分");
    else if (time.hour() != 0)
        text += QByteArray::number(time.hour()) + GBK("时");
    return text;
}

QDateTime parseDateTime(const QByteArray &text)
{
    DateTimeScanner scanner;
    scanner.feed(text);
    const std::optional<DateTimeFields> fields = scanner.finish();
    return fields ? fields->toDateTime() : smallestDateTime();
}

qint64 secondsBetween(const QDateTime &a, const QDateTime &b)
{
    return wallSeconds(a) - wallSeconds(b);
}
