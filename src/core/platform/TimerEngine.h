#pragma once

#include <QObject>

// What makes a game timer tick: a periodic count that restarts on every start.
// The program runs a precise QTimer; tests step a fake one by hand.
class TimerEngine : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts the periodic count afresh; milliseconds is at least 1.
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void timeout();
};
