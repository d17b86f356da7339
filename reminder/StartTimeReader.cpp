#include "reminder/StartTimeReader.h"

#include "reminder/DateTimeText.h"

namespace {

constexpr char HourSign[] = "\xCA\xB1"; // 时
constexpr char StartTail[] = "\xB7\xD6"
                             "0\xC3\xEB"; // 分0秒

constexpr int NotPlain = -2;
constexpr int NoTime = -1;

// Most time texts are "10:00": at most two digits, optionally a ":" and at most two more.
// Written out that is "10时00分0秒", so the two numbers are the hour and the minutes and the
// seconds are 0. Gives the second of the day, NoTime when hour or minutes are out of range,
// or NotPlain for a text of any other shape.
inline int plainSecondOfDay(const QByteArray &timeText)
{
    const qsizetype size = timeText.size();
    if (size > 5)
        return NotPlain;
    const auto *data = reinterpret_cast<const unsigned char *>(timeText.constData());
    qsizetype colon = -1;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == ':') {
            if (colon >= 0)
                return NotPlain;
            colon = i;
        } else if (unsigned(data[i] - '0') > 9) {
            return NotPlain;
        }
    }
    const qsizetype hourDigits = colon < 0 ? size : colon;
    const qsizetype minuteDigits = colon < 0 ? 0 : size - colon - 1;
    if (hourDigits > 2 || minuteDigits > 2)
        return NotPlain;
    const auto number = [](const unsigned char *digits, qsizetype count) {
        return count == 0 ? 0 : count == 1 ? digits[0] - '0' : (digits[0] - '0') * 10 + (digits[1] - '0');
    };
    const int hour = number(data, hourDigits);
    const int minute = number(data + colon + 1, minuteDigits);
    return hour <= 23 && minute <= 59 ? hour * 3600 + minute * 60 : NoTime;
}

} // namespace

StartTimeReader::StartTimeReader(const QDateTime &now) : m_date(now.date())
{
    m_afterDate.feed(dateText(now));
    m_today = {m_date.year(), m_date.month(), m_date.day(), 0, 0, 0};
    m_dateReadAsToday = m_afterDate.atHourWith(m_today.year, m_today.month, m_today.day);
    m_todaySeconds = m_date.toJulianDay() * 86400;
    m_nowSeconds = m_todaySeconds + now.time().msecsSinceStartOfDay() / 1000;
}

std::optional<int> StartTimeReader::secondOfDay(const QByteArray &timeText)
{
    static const StartTimeReader anyDay(QDateTime(QDate(2000, 1, 1), QTime(12, 0)));
    const std::optional<DateTimeFields> fields = anyDay.startFields(timeText);
    if (!fields)
        return std::nullopt;
    return fields->hour * 3600 + fields->minute * 60 + fields->second;
}

bool StartTimeReader::existsToday(int second) const
{
    return QDateTime(m_date, QTime(second / 3600, second / 60 % 60, second % 60)).isValid();
}

std::optional<DateTimeFields> StartTimeReader::startFields(const QByteArray &timeText) const
{
    if (m_dateReadAsToday) {
        const int second = plainSecondOfDay(timeText);
        if (second == NoTime)
            return std::nullopt;
        if (second != NotPlain)
            return DateTimeFields{m_today.year,  m_today.month,    m_today.day,
                                  second / 3600, second / 60 % 60, 0};
    }
    DateTimeScanner scanner = m_afterDate;
    const char *data = timeText.constData();
    const qsizetype size = timeText.size();
    // The scanner settles within a few dozen characters, and what follows cannot change its
    // outcome: the text is fed in short pieces and read no further once it has settled, so a
    // cell of any length costs the same. A ":" counts only where a character starts; a byte
    // of 0x80 or more starts a two-byte character whatever follows it.
    constexpr qsizetype Piece = 16;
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
        if (i + 1 - pending >= Piece) {
            scanner.feed(data + pending, std::min(i + 1, size) - pending);
            pending = std::min(i + 1, size);
        }
    }
    if (pending < size && !scanner.settled())
        scanner.feed(data + pending, size - pending);
    scanner.feed(StartTail, sizeof(StartTail) - 1);
    return scanner.finish();
}
