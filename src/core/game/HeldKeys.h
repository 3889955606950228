#pragma once

#include <QString>
#include <QtGlobal>

#include <deque>
#include <optional>

// The stamps of key events that something between the window system and the window held
// back to hand on later as copies without a stamp: an accessibility bridge holds each key
// until the assistive programs listening to the keys have seen it (or taken it), then
// posts a copy to the same receiver that carries everything of the key but its stamp. A
// copy is given the stamp of the oldest held key of the same receiver that it equals in
// every field the copy keeps. The copies come in the order the keys were held, so the
// keys held before the one a copy answers were taken by a listener and get no copy; a
// copy whose original is not held (a key event made by the program itself, a key that
// reached its receiver) gets no stamp.
class HeldKeys
{
public:
    // What a copy keeps of a key.
    struct Key
    {
        bool press = true;
        int key = 0;
        quint32 modifiers = 0;
        QString text;
        quint32 scanCode = 0;
        quint32 virtualKey = 0;
        quint32 nativeModifiers = 0;
        bool autoRepeat = false;
        int count = 1;

        bool operator==(const Key&) const = default;
    };

    // At most this many held keys are kept: a key whose copy has not come after so many
    // others was taken by a listener.
    static constexpr int Kept = 64;

    // The receiver's filters kept this key, with its stamp, from it.
    void hold(const Key& key, quintptr receiver, quint64 stamp);
    // A copy without a stamp is given to the receiver: the stamp of its original, which
    // is no longer held; none where it has none (it is no copy of a held key).
    std::optional<quint64> takeStamp(const Key& key, quintptr receiver);
    int held() const { return int(m_held.size()); }

private:
    struct Held
    {
        Key key;
        quintptr receiver = 0;
        quint64 stamp = 0;
    };
    std::deque<Held> m_held;
};
