#pragma once

#include "core/platform/TimerEngine.h"

#include <QTimer>

// The real tick: a periodic QTimer of the precise kind, so that a game timer is late
// by no more than the event loop makes it.
class PreciseTimerEngine : public TimerEngine
{
    Q_OBJECT

public:
    explicit PreciseTimerEngine(QObject* parent = nullptr);

    void start(int milliseconds) override;
    void stop() override;

private:
    QTimer m_timer;
};
