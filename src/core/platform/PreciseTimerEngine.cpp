/*
 * Hands start and stop to a repeating QTimer and relays its timeout as the engine's own signal.
 */
#include "core/platform/PreciseTimerEngine.h"

PreciseTimerEngine::PreciseTimerEngine(QObject* parent)
    : TimerEngine(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &TimerEngine::timeout);
}

void PreciseTimerEngine::start(int milliseconds)
{
    m_timer.start(milliseconds);
}

void PreciseTimerEngine::stop()
{
    m_timer.stop();
}
