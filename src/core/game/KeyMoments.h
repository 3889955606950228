#pragma once

#include <QtGlobal>

#include <optional>

// When input events happened, on the game's monotonic clock. The window system stamps
// each event with its own clock (on X11 the server's milliseconds in 32 bits, which wrap
// every 49 days); how that clock stands to the game's is learnt from the events
// themselves: the time from an event's stamp to its handling is the offset between the
// two clocks plus how late the event was handled, so the smallest such difference among
// recent events is the offset. An event handled late, however late, is then placed at
// the moment it happened.
class KeyMoments
{
public:
    // An event with this stamp is being handled now (a moment of the game's clock).
    // A stamp of 0 is no stamp.
    void observe(quint64 stamp, qint64 now);
    // The moment the event with this stamp happened, learning from it as observe does;
    // none for an event without a stamp. An event that by the learnt offset would lie in
    // the future shows that the offset was too large (the first events were late, or
    // the stamps come from elsewhere now): the offset is taken from it, and its moment
    // is now.
    std::optional<qint64> momentOf(quint64 stamp, qint64 now);

private:
    // The events seen in the current round and the previous one count for the offset, so
    // that a slow drift between the clocks is followed.
    static constexpr int RoundEvents = 256;
    std::optional<quint32> m_previousRound;
    std::optional<quint32> m_currentRound;
    int m_seen = 0;

    std::optional<quint32> offset() const;
};
