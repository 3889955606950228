/*
 * Runs a repeating QTimer only while armed with a non-zero interval; arm and setInterval both
 * leave that decision to restartCount.
 */
#include "toolkit/GameTimer.h"

#include <limits>

GameTimer::GameTimer(quint32 interval, QObject* parent)
    : QObject(parent)
    , m_interval(interval)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &GameTimer::expired);
}

void GameTimer::setInterval(quint32 milliseconds)
{
    // An unchanged interval must not restart a count under way.
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    restartCount();
}

void GameTimer::arm()
{
    if (m_armed)
        return;
    m_armed = true;
    restartCount();
}

void GameTimer::disarm()
{
    m_armed = false;
    m_timer.stop();
}

void GameTimer::restartCount()
{
    // QTimer would fire on every pass of the event loop with 0; the game's timer never fires then.
    if (!m_armed || m_interval == 0) {
        m_timer.stop();
        return;
    }
    // QTimer takes an int, so a larger quint32 is held at 2147483647 instead of turning negative.
    const auto capped = std::min<quint32>(m_interval, std::numeric_limits<int>::max());
    m_timer.start(int(capped));
}
