#include "core/game/KeyMoments.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {
// Differences of 32-bit stamps are taken modulo 2^32 and read as signed: two stamps
// within 24 days of each other compare correctly across a wrap.
qint32 signedDistance(quint32 from, quint32 to)
{
    return qint32(to - from);
}
} // namespace

std::optional<qint64> KeyMoments::momentOf(quint64 stamp, qint64 now)
{
    if (stamp == 0)
        return std::nullopt;
    const quint32 key = quint32(stamp);
    const quint32 difference = quint32(quint64(now)) - key;
    const std::optional<qint64> handledBefore = std::exchange(m_lastHandling, now);
    if (!m_offset) {
        // Nothing agreed yet: every key is learnt from, and none is placed by its stamp.
        learn(difference);
        m_lastStamp = key;
        return now;
    }
    const qint64 late = signedDistance(*m_offset, difference);
    const bool inOrder = !m_lastStamp || signedDistance(*m_lastStamp, key) >= 0;
    if (inOrder && std::abs(late) <= Agreement) {
        learn(difference);
        m_disagreeing = 0;
    } else if (++m_disagreeing >= WindowKeys) {
        m_count = 0;
        m_next = 0;
        m_disagreeing = 0;
        learn(difference);
        m_lastStamp = key;
        return now;
    }
    if (!inOrder || late < -Agreement)
        return now;
    m_lastStamp = key;
    const qint64 moment = now - std::max<qint64>(late, 0);
    // A key that was down when the program handled the key before it would have been
    // handled right after that one: had the program stalled in between, it would have
    // had to stall at that very moment. Its stamp is not the display's.
    if (handledBefore && moment < *handledBefore + Delivery && now - *handledBefore > Agreement)
        return now;
    return moment;
}

void KeyMoments::learn(quint32 difference)
{
    m_window[std::size_t(m_next)] = difference;
    m_next = (m_next + 1) % WindowKeys;
    m_count = std::min(m_count + 1, WindowKeys);
    m_offset.reset();
    if (m_count < MinimumAgreeing)
        return;
    // The differences as distances from the newest, which keeps them in order across a
    // wrap of the 32-bit clock; the lower median of them.
    std::array<qint32, WindowKeys> distances {};
    for (int i = 0; i < m_count; ++i)
        distances[std::size_t(i)] = signedDistance(difference, m_window[std::size_t(i)]);
    const auto end = distances.begin() + m_count;
    std::sort(distances.begin(), end);
    const qint64 median = distances[std::size_t((m_count - 1) / 2)];
    const auto agreeing = std::count_if(distances.begin(), end,
        [median](qint32 distance) { return std::abs(qint64(distance) - median) <= Agreement; });
    if (agreeing >= MinimumAgreeing && agreeing * 2 > m_count)
        m_offset = difference + quint32(median);
}
