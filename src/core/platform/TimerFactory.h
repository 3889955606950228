#pragma once

class QObject;
class TimerEngine;

// Makes the engines behind the game's timers; tests give fakes they can step.
class TimerFactory
{
public:
    virtual ~TimerFactory() = default;
    // The engine belongs to the parent.
    virtual TimerEngine* createEngine(QObject* parent) = 0;
};
