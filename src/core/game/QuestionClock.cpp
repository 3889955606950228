/*
 * Times one question from its writing to its answer. written() starts the time, shown() moves the
 * start to the first frame, pause() adds the open stretch to the carry-over and resume() opens the
 * next stretch, so answer() adds only the current stretch to what was carried. The time-out's due
 * moment is kept apart from these, and written() leaves it as it was.
 */
#include "core/game/QuestionClock.h"

#include <algorithm>
#include <limits>

quint64 QuestionClock::written(qint64 now)
{
    // Marks are unique among all clocks, so that a question's frame never reaches another
    // question, also one whose clock was copied back (a replaced question answered).
    static quint64 lastMark = 0;
    m_start = now;
    m_carryOver = 0;
    m_firstFrame.reset();
    m_startSet = false;
    m_mark = ++lastMark;
    return m_mark;
}

void QuestionClock::shown(quint64 mark, qint64 now)
{
    if (mark != m_mark || m_firstFrame)
        return;
    m_firstFrame = now;
    if (!m_startSet)
        m_start = now;
}

void QuestionClock::armTimeout(quint32 interval, bool freshCount, qint64 now)
{
    if (interval == 0) {
        m_timeoutDue.reset();
    } else if (freshCount || !m_timeoutDue) {
        // A count that goes on is moved only once its due moment has come, by as many whole
        // intervals as put it after now: due 1000, interval 300, handled at 1700 gives 1000 + 3 *
        // 300 = 1900.
        m_timeoutDue = now + interval;
    } else if (*m_timeoutDue <= now) {
        // The count goes on: its next expiry is a whole interval after the last.
        *m_timeoutDue += ((now - *m_timeoutDue) / interval + 1) * qint64(interval);
    }
}

bool QuestionClock::wasOpenAt(qint64 moment) const
{
    return moment >= m_start && (!m_timeoutDue || moment < *m_timeoutDue);
}

qint64 QuestionClock::lineMoment(std::optional<qint64> enterMoment, qint64 notBefore, qint64 now)
{
    if (enterMoment && *enterMoment >= notBefore && *enterMoment <= now)
        return *enterMoment;
    return now;
}

QuestionClock::Answer QuestionClock::answer(std::optional<qint64> enterMoment, qint64 now)
{
    // Kept apart from the line's moment, which becomes now for an Enter before m_start; compared
    // with the first frame, that would let a word typed too early set a record.
    const qint64 entered = std::min(enterMoment.value_or(now), now);
    m_lastMoment = lineMoment(enterMoment, m_start, now);
    const qint64 elapsed = m_lastMoment - m_start + m_carryOver;
    m_carryOver = 0;
    m_startSet = true;
    return { int(std::clamp<qint64>(elapsed, 0, std::numeric_limits<int>::max())),
        m_firstFrame && entered >= *m_firstFrame };
}

void QuestionClock::pause(std::optional<qint64> enterMoment, qint64 now)
{
    m_timeoutDue.reset();
    m_lastMoment = lineMoment(enterMoment, m_start, now);
    m_carryOver += m_lastMoment - m_start;
    m_startSet = true;
}

void QuestionClock::resume(std::optional<qint64> enterMoment, qint64 now)
{
    m_start = lineMoment(enterMoment, m_lastMoment, now);
    m_startSet = true;
}
