#pragma once

#include <QObject>

class TimerEngine;

// A periodic timer with the game's rules, which QTimer alone does not have:
// setting the interval it already has does nothing; a new interval restarts the
// count of an armed timer; arming an armed timer does nothing; an interval of 0
// never expires; it stays armed after each expiry, and expiries do not pile up.
class GameTimer : public QObject
{
    Q_OBJECT

public:
    // Takes the engine that makes it tick as its child.
    GameTimer(quint32 interval, TimerEngine* engine, QObject* parent = nullptr);

    quint32 interval() const { return m_interval; }
    bool isArmed() const { return m_armed; }

    void setInterval(quint32 milliseconds);
    void arm();
    void disarm();

Q_SIGNALS:
    void expired();

private:
    void restartCount();

    TimerEngine* m_engine;
    quint32 m_interval;
    bool m_armed = false;
};
