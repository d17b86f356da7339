#pragma once

#include "reminder/DateTimeScanner.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>

// The start time of an offer on the day of `now`: its time text (column 0, such as "10:00")
// with every ":" written as "时", put between dateText(now) and "分0秒" and read as a
// date-time. The date part is read once; each time text is then read in place, with the
// same outcome as reading the whole built text, and without building it.
class StartTimeReader
{
public:
    explicit StartTimeReader(const QDateTime &now);

    // The second of the day a time text names, or nothing when the built text is not a valid
    // date-time. The date part always reads as written, so this holds on every day.
    static std::optional<int> secondOfDay(const QByteArray &timeText);

    // The fields read, or nothing when the built text is not a valid date-time.
    std::optional<DateTimeFields> startFields(const QByteArray &timeText) const;
    // Wall-clock seconds (days since a fixed origin times 86400 plus the seconds of the day) of
    // now and of `second` of today.
    qint64 nowSeconds() const { return m_nowSeconds; }
    qint64 todayAt(int second) const { return m_todaySeconds + second; }
    // Whether the local clock has `second` of today (a daylight-saving change skips some).
    bool existsToday(int second) const;

private:
    QDate m_date;
    DateTimeScanner m_afterDate;
    DateTimeFields m_today;
    bool m_dateReadAsToday = false; // the date part read back as today, the hour next
    qint64 m_todaySeconds = 0;      // wall seconds of midnight of m_today
    qint64 m_nowSeconds = 0;        // wall seconds of now
};
