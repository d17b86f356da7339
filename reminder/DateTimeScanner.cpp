/*
 * Reads GBK date-time text byte by byte, pairing each lead byte with its trail byte into one
 * character value and advancing through six digit fields. feed keeps a pending lead byte in m_lead
 * across calls, so a piece may end mid-character; takeChar moves the field state; finish turns a
 * dangling lead byte into a character, treats an open scan as ended and checks the fields.
 * DateTimeFields checks ranges and gives wall-clock seconds or a local QDateTime.
 */
#include "reminder/DateTimeScanner.h"

namespace {

// Characters as the scanner sees them: ASCII as itself, a double-byte character as
// lead * 256 + trail, a lead byte that ends the text as that byte alone.
constexpr int Year = 0xC4EA;   // 年
constexpr int Month = 0xD4C2;  // 月
constexpr int Day = 0xC8D5;    // 日
constexpr int Hour = 0xCAB1;   // 时
constexpr int Minute = 0xB7D6; // 分
constexpr int Second = 0xC3EB; // 秒

// Digit limits by field, year first: a digit past the limit ends the field, so "20140606" reads
// year 2014, month 6, day 6.
constexpr std::array<int, 6> MaxDigits = {4, 2, 2, 2, 2, 2};

int foldChar(int lead, int trail)
{
    // Example: trail 0xB0 gives 0x30, the ASCII digit zero.
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE)
        return trail - 0x80; // full-width form of an ASCII character
    if (lead == 0xA1 && trail == 0xA1)
        return ' '; // ideographic blank
    return lead << 8 | trail;
}

// The ASCII separators may follow any field; each field also has its own marker. Field 5 never
// reaches this function, because takeChar handles it first.
bool isSeparatorAfter(int field, int c)
{
    if (c == '-' || c == '.' || c == '/' || c == ':')
        return true;
    switch (field) {
    case 0:
        return c == Year;
    case 1:
        return c == Month;
    case 2:
        return c == ' ' || c == Day;
    case 3:
        return c == Hour;
    case 4:
        return c == Minute;
    default:
        return false;
    }
}

// Expects month 1 to 12; isValid checks the month before the day, so the index stays in range.
int daysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> Days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : Days[month - 1];
}

} // namespace

QDateTime smallestDateTime()
{
    return QDateTime(QDate(100, 1, 1), QTime(0, 0));
}

bool DateTimeFields::isValid() const
{
    return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
           second >= 0 && second <= 59;
}

qint64 DateTimeFields::wallSeconds() const
{
    // No time zone is involved, so a day always counts 86400 seconds, even across a
    // daylight-saving change.
    return QDate(year, month, day).toJulianDay() * 86400 + hour * 3600 + minute * 60 + second;
}

QDateTime DateTimeFields::toDateTime() const
{
    if (!isValid())
        return smallestDateTime();
    const QDateTime local(QDate(year, month, day), QTime(hour, minute, second));
    // The fields can be valid while the local clock skips that moment, which makes the QDateTime
    // invalid.
    return local.isValid() ? local : smallestDateTime();
}

bool DateTimeScanner::atHourWith(int year, int month, int day) const
{
    // m_lead < 0 means no half character is pending, which would otherwise still change the
    // fields.
    return m_outcome == Outcome::Open && m_lead < 0 && m_field == 3 && m_digits == 0 && !m_afterDigits &&
           m_values[0] == year && m_values[1] == month && m_values[2] == day;
}

void DateTimeScanner::feed(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size && m_outcome == Outcome::Open; ++i) {
        const int byte = static_cast<unsigned char>(data[i]);
        // The trail byte is paired even if it is below 0x80.
        if (m_lead >= 0) {
            takeChar(foldChar(m_lead, byte));
            m_lead = -1;
        } else if (byte >= 0x80) {
            m_lead = byte;
        } else {
            takeChar(byte);
        }
    }
}

void DateTimeScanner::takeChar(int c)
{
    // A character that is neither a digit of the field nor its separator is not consumed:
    // the next field looks at it again.
    while (m_outcome == Outcome::Open) {
        if (!m_afterDigits) {
            if (c >= '0' && c <= '9' && m_digits < MaxDigits[m_field]) {
                m_values[m_field] = m_values[m_field] * 10 + (c - '0');
                ++m_digits;
                return;
            }
            m_afterDigits = true;
        }
        // After the seconds only 秒 may follow. Any other character fails, including a third digit.
        if (m_field == 5) {
            m_outcome = c == Second ? Outcome::Ended : Outcome::Failed;
            return;
        }
        // A field that ends without its separator passes the character on. Example: "2014-6 9"
        // reads month 6, then ' ' is not month's separator, so the day gets no digits, takes ' '
        // as its separator, and the day stays 0, which isValid rejects.
        const bool skipped = isSeparatorAfter(m_field, c);
        ++m_field;
        m_digits = 0;
        m_afterDigits = false;
        if (skipped)
            return;
    }
}

std::optional<DateTimeFields> DateTimeScanner::finish()
{
    if (m_lead >= 0) {
        // A lone lead byte matches no digit or separator. From any open field it moves the fields
        // on to the seconds and fails there.
        takeChar(m_lead);
        m_lead = -1;
    }
    if (m_outcome == Outcome::Open)
        m_outcome = Outcome::Ended; // the fields not reached read no digits
    if (m_outcome == Outcome::Failed)
        return std::nullopt;
    const DateTimeFields fields{m_values[0], m_values[1], m_values[2], m_values[3], m_values[4], m_values[5]};
    if (!fields.isValid())
        return std::nullopt;
    return fields;
}
