/*
 * Keeps the interval and the armed flag, and starts or stops the engine to match them; the
 * engine's timeouts go out as expired.
 */
#include "core/platform/GameTimer.h"

#include "core/platform/TimerEngine.h"

#include <limits>

GameTimer::GameTimer(quint32 interval, TimerEngine* engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_interval(interval)
{
    m_engine->setParent(this);
    connect(m_engine, &TimerEngine::timeout, this, &GameTimer::expired);
}

void GameTimer::setInterval(quint32 milliseconds)
{
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    // On a disarmed timer this starts nothing; the stored interval is used by the next arm.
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
    m_engine->stop();
}

void GameTimer::restartCount()
{
    // QTimer would fire on every pass of the event loop with 0; the game's timer never fires then.
    if (!m_armed || m_interval == 0) {
        m_engine->stop();
        return;
    }
    // The engine takes an int: uncapped, 3000000000 would turn negative; capped, it becomes
    // 2147483647.
    const auto capped = std::min<quint32>(m_interval, std::numeric_limits<int>::max());
    m_engine->start(int(capped));
}
