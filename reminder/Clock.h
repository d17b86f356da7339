#pragma once

#include <QDateTime>

#include <utility>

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

// A clock that stands where it is set: tests and benchmarks.
class FixedClock : public Clock
{
public:
    explicit FixedClock(QDateTime now = {}) : m_now(std::move(now)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &now) { m_now = now; }

private:
    QDateTime m_now;
};
