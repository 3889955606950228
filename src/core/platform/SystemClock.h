/*
 * Gives the wall-clock time of day and, separately, the milliseconds elapsed since the object was
 * constructed.
 */
#pragma once

#include "core/platform/Clock.h"

#include <QElapsedTimer>

class SystemClock : public Clock
{
public:
    SystemClock() { m_timer.start(); }
    QTime timeOfDay() const override { return QTime::currentTime(); }
    qint64 monotonicMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};
