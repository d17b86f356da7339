#include "reminder/Clock.h"

QDateTime SystemClock::now() const
{
    // Dropping the milliseconds from the value keeps the right side of a repeated hour,
    // which rebuilding it from its fields would not.
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}
