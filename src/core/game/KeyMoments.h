#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

// When input events happened, on the game's monotonic clock. The window system stamps
// each event with its own clock (on X11 the server's milliseconds in 32 bits, which wrap
// every 49 days); how that clock stands to the game's is learnt from the events
// themselves: the time from an event's stamp to its handling is the offset between the
// two clocks plus how late the event was handled. The offset is the median of that time
// over the last keys learnt from, and it holds only while most of them lie within
// Agreement of it, so that no single event, whatever its stamp, moves it for the others.
// An event handled late, however late, is then placed at the moment it happened.
//
// Any client of the display may send a key with a stamp of its choosing. A key is not
// learnt from when its stamp lies more than Agreement from the offset (a key handled
// late teaches nothing about the offset either), or when it comes before the stamp of a
// key handled ahead of it. Such a key is placed at its handling moment when its stamp
// would put it after that moment or before a key handled ahead of it, or when it says the
// key was already down (within Delivery) while the program handled the key before it,
// more than Agreement before this one (a key waiting then would have been handled right
// after). A key that
// is only late, in order, is placed where its stamp says: after a stall the keys that
// waited are handled one right after another.
class KeyMoments
{
public:
    // The keys the offset is learnt from, and how far from the offset a key may lie.
    static constexpr int WindowKeys = 256;
    static constexpr qint32 Agreement = 50;
    static constexpr int MinimumAgreeing = 3;
    // How long a key may take from its stamp to the program, with the offset's own
    // uncertainty: a key down this long before the program handled another was waiting.
    static constexpr qint64 Delivery = 10;

    // The event with this stamp (0: none) is being handled at `now`, a moment of the game's
    // clock: learns from it, and gives the moment it happened; none without a stamp.
    std::optional<qint64> momentOf(quint64 stamp, qint64 now);
    // The same for an event whose moment nobody asks for.
    void observe(quint64 stamp, qint64 now) { momentOf(stamp, now); }
    // The offset from the stamps' clock to the game's (both modulo 2^32) that the keys
    // learnt from agree on; none while fewer than three of them, or no majority, agree.
    std::optional<quint32> offset() const { return m_offset; }

private:
    void learn(quint32 difference);

    std::array<quint32, WindowKeys> m_window {};
    int m_count = 0;
    int m_next = 0;
    std::optional<quint32> m_offset;
    // The stamp of the last key placed by its stamp or learnt from: stamps of one display
    // only grow, so a key stamped before it was not stamped by the display.
    std::optional<quint32> m_lastStamp;
    // Keys in a row not learnt from: when a whole window of them has passed, the keys no
    // longer agree with what was learnt (the stamps come from another clock now), and
    // learning starts again.
    int m_disagreeing = 0;
    // When the last key with a stamp was handled.
    std::optional<qint64> m_lastHandling;
};
