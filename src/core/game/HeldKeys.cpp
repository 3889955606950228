#include "core/game/HeldKeys.h"

#include <algorithm>

void HeldKeys::hold(const Key& key, quintptr receiver, quint64 stamp)
{
    if (stamp == 0)
        return; // nothing to give its copy
    m_held.push_back({ key, receiver, stamp });
    if (m_held.size() > size_t(Kept))
        m_held.pop_front();
}

std::optional<quint64> HeldKeys::takeStamp(const Key& key, quintptr receiver)
{
    const auto original = std::find_if(m_held.begin(), m_held.end(),
        [&](const Held& held) { return held.receiver == receiver && held.key == key; });
    if (original == m_held.end())
        return std::nullopt;
    const quint64 stamp = original->stamp;
    // The copies come in the order their keys were held: the keys held before it were
    // taken, and get no copy.
    m_held.erase(m_held.begin(), std::next(original));
    return stamp;
}
