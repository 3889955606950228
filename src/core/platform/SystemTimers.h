/*
 * Makes a new PreciseTimerEngine on each call, handing it the parent.
 */
#pragma once

#include "core/platform/PreciseTimerEngine.h"
#include "core/platform/TimerFactory.h"

class SystemTimers : public TimerFactory
{
public:
    TimerEngine* createEngine(QObject* parent) override { return new PreciseTimerEngine(parent); }
};
