#pragma once

#include <QDateTime>

// The source of the current time, replaceable in tests.
class Clock
{
public:
    virtual ~Clock() = default;
    // Local time with the fraction of the second dropped.
    virtual QDateTime now() const = 0;
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override;
};
