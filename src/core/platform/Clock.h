#pragma once

#include <QTime>

// The program's clock: local time of day for the transcript's timestamps and a
// monotonic millisecond count for every time difference (never negative, not
// disturbed by midnight or by the system clock being set).
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QTime timeOfDay() const = 0;
    virtual qint64 monotonicMs() const = 0;
};
