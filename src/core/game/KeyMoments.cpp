#include "core/game/KeyMoments.h"

namespace {
// Differences of 32-bit stamps are taken modulo 2^32 and read as signed: two stamps
// within 24 days of each other compare correctly across a wrap.
qint32 signedDistance(quint32 from, quint32 to)
{
    return qint32(to - from);
}

void keepSmaller(std::optional<quint32>& kept, quint32 difference)
{
    if (!kept || signedDistance(*kept, difference) < 0)
        kept = difference;
}
} // namespace

std::optional<quint32> KeyMoments::offset() const
{
    std::optional<quint32> smallest = m_previousRound;
    if (m_currentRound)
        keepSmaller(smallest, *m_currentRound);
    return smallest;
}

void KeyMoments::observe(quint64 stamp, qint64 now)
{
    if (stamp == 0)
        return;
    const quint32 difference = quint32(quint64(now)) - quint32(stamp);
    keepSmaller(m_currentRound, difference);
    if (++m_seen >= RoundEvents) {
        m_previousRound = m_currentRound;
        m_currentRound.reset();
        m_seen = 0;
    }
}

std::optional<qint64> KeyMoments::momentOf(quint64 stamp, qint64 now)
{
    if (stamp == 0)
        return std::nullopt;
    observe(stamp, now);
    const quint32 difference = quint32(quint64(now)) - quint32(stamp);
    const qint32 late = signedDistance(*offset(), difference);
    return now - qint64(std::max<qint32>(late, 0));
}
