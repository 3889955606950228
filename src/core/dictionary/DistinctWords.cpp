/*
 * An open-addressing table with linear probing: offsets and tags share slot numbers, and the
 * starting size leaves about an eighth free.
 */
#include "core/dictionary/DistinctWords.h"

DistinctWords::DistinctWords(qsizetype expected)
    : m_offsets(size_t(expected + expected / 7 + 16), Empty)
    , m_tags(m_offsets.size(), 0)
{
}

void DistinctWords::place(size_t hash, quint32 offset)
{
    const size_t size = m_offsets.size();
    size_t slot = slotOf(hash);
    while (m_offsets[slot] != Empty)
        slot = slot + 1 == size ? 0 : slot + 1;
    m_offsets[slot] = offset;
    m_tags[slot] = tagOf(hash);
}
