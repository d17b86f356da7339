#include "reminder/StartTimeReader.h"

#include "reminder/DateTimeText.h"

namespace {

constexpr char HourSign[] = "\xCA\xB1"; // 时
constexpr char StartTail[] = "\xB7\xD6"
                             "0\xC3\xEB"; // 分0秒

} // namespace

StartTimeReader::StartTimeReader(const QDateTime &now) : m_now(now)
{
    m_afterDate.feed(dateText(now));
    const QDate date = now.date();
    m_today = {date.year(), date.month(), date.day(), 0, 0, 0};
    m_todaySeconds = date.toJulianDay() * 86400;
    m_alertSeconds = m_todaySeconds + now.time().msecsSinceStartOfDay() / 1000 + 300;
    m_smallestAlerts = secondsBetween(smallestDateTime(), now) == 300;
}

std::optional<DateTimeFields> StartTimeReader::startFields(const QByteArray &timeText) const
{
    DateTimeScanner scanner = m_afterDate;
    const char *data = timeText.constData();
    const qsizetype size = timeText.size();
    // A ":" counts only where a character starts; a byte of 0x80 or more starts a
    // two-byte character whatever follows it.
    qsizetype pending = 0;
    for (qsizetype i = 0; i < size && !scanner.settled(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (byte >= 0x80) {
            ++i;
        } else if (byte == ':') {
            scanner.feed(data + pending, i - pending);
            scanner.feed(HourSign, 2);
            pending = i + 1;
        }
    }
    if (pending < size)
        scanner.feed(data + pending, size - pending);
    scanner.feed(StartTail, sizeof(StartTail) - 1);
    return scanner.finish();
}

QDateTime StartTimeReader::start(const QByteArray &timeText) const
{
    const std::optional<DateTimeFields> fields = startFields(timeText);
    return fields ? fields->toDateTime() : smallestDateTime();
}

bool StartTimeReader::startsInFiveMinutes(const QByteArray &timeText) const
{
    if (m_smallestAlerts)
        return secondsBetween(start(timeText), m_now) == 300;
    const std::optional<DateTimeFields> fields = startFields(timeText);
    if (!fields)
        return false;
    const bool today =
        fields->year == m_today.year && fields->month == m_today.month && fields->day == m_today.day;
    const qint64 seconds = today ? m_todaySeconds + fields->hour * 3600 + fields->minute * 60 + fields->second
                                 : fields->wallSeconds();
    // The full check also rules out a moment that the local clock skips.
    return seconds == m_alertSeconds && secondsBetween(fields->toDateTime(), m_now) == 300;
}
