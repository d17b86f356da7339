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

    // The fields read, or nothing when the built text is not a valid date-time.
    std::optional<DateTimeFields> startFields(const QByteArray &timeText) const;
    // The start as parseDateTime gives it for the built text.
    QDateTime start(const QByteArray &timeText) const;
    // Whether the offer starts exactly 300 seconds from now.
    bool startsInFiveMinutes(const QByteArray &timeText) const;

private:
    QDateTime m_now;
    DateTimeScanner m_afterDate;
    DateTimeFields m_today;
    bool m_dateReadAsToday = false;   // the date part read back as today, the hour next
    qint64 m_todaySeconds = 0;        // wall seconds of midnight of m_today
    qint64 m_alertSeconds = 0;        // wall seconds of now + 300
    bool m_alertMomentExists = false; // the local clock has that wall time (no skipped hour)
    // Only when now is five minutes after the smallest date-time can a text that does not
    // read as a date-time alert; then every row takes the plain path.
    bool m_smallestAlerts = false;
};
