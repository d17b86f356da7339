#pragma once

#include <QByteArray>
#include <QDateTime>

#include <array>
#include <optional>

// 1 January 100, 00:00:00 local time: the date-time of a text that is none.
QDateTime smallestDateTime();

struct DateTimeFields
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool isValid() const;
    // Days since a fixed origin times 86400 plus the seconds of the day: wall-clock seconds.
    qint64 wallSeconds() const;
    // The local date-time, or the smallest date-time when the fields are not valid or the
    // local clock skips that moment.
    QDateTime toDateTime() const;
    bool operator==(const DateTimeFields &) const = default;
};

// Reads a GBK text as a date-time, fed in pieces of bytes split anywhere. Full-width forms
// (A3 A1..A3 FE) count as the ASCII they stand for and the ideographic blank as a blank.
// Six fields of digits (at most 4 for the year, 2 for the others), each but the last
// followed by an optional separator; after the seconds the text must end or go on with "秒".
// A copy taken part-way goes on from that point, so a common prefix is read only once.
class DateTimeScanner
{
public:
    void feed(const char *data, qsizetype size);
    void feed(const QByteArray &bytes) { feed(bytes.constData(), bytes.size()); }
    // True once the outcome is known whatever follows.
    bool settled() const { return m_outcome != Outcome::Open; }
    // True when year, month and day have been read as given and the hour is next, no digit of it read yet.
    bool atHourWith(int year, int month, int day) const;
    // Ends the text: the fields, or nothing when the text ended badly or they are not valid.
    std::optional<DateTimeFields> finish();

private:
    enum class Outcome : quint8 { Open, Ended, Failed };

    void takeChar(int c);

    std::array<int, 6> m_values{};
    int m_field = 0;
    int m_digits = 0;
    int m_lead = -1; // a lead byte waiting for its trail byte
    bool m_afterDigits = false;
    Outcome m_outcome = Outcome::Open;
};
