#pragma once

#include <QtGlobal>

#include <cstddef>
#include <vector>

// The distinct words of a dictionary file, each held as the offset of the line it first
// occurs on and 8 bits of its hash: 5 bytes a slot, with the file's bytes (which the
// check holds anyway) to compare with. Sized at the start for the words expected, it
// grows by half when more come.
class DistinctWords
{
public:
    explicit DistinctWords(qsizetype expected);

    // The offset where a word equal to this one first occurred; or -1, and the word is
    // remembered at this offset. sameAs(offset) tells whether the word first seen at that
    // offset equals this one; hashAt(offset) gives that word's hash, for growing.
    template <typename SameAs, typename HashAt>
    qint64 findOrAdd(size_t hash, quint32 offset, SameAs&& sameAs, HashAt&& hashAt);

    qsizetype count() const { return m_count; }
    qsizetype capacity() const { return qsizetype(m_offsets.size()); }

private:
    static constexpr quint32 Empty = 0xFFFFFFFF;

    size_t slotOf(size_t hash) const { return hash % m_offsets.size(); }
    // From the hash's other end than the slot.
    static quint8 tagOf(size_t hash) { return quint8(hash >> (8 * sizeof(size_t) - 8)); }
    void place(size_t hash, quint32 offset);

    std::vector<quint32> m_offsets;
    std::vector<quint8> m_tags;
    qsizetype m_count = 0;
};

template <typename SameAs, typename HashAt>
qint64 DistinctWords::findOrAdd(size_t hash, quint32 offset, SameAs&& sameAs, HashAt&& hashAt)
{
    const quint8 tag = tagOf(hash);
    const size_t size = m_offsets.size();
    for (size_t slot = slotOf(hash);; slot = slot + 1 == size ? 0 : slot + 1) {
        if (m_offsets[slot] == Empty)
            break;
        if (m_tags[slot] == tag && sameAs(m_offsets[slot]))
            return m_offsets[slot];
    }
    // Kept at most 7/8 full, so that a probe ends soon.
    if ((m_count + 1) * 8 > qsizetype(size) * 7) {
        std::vector<quint32> old;
        old.swap(m_offsets);
        m_offsets.assign(size + size / 2 + 16, Empty);
        m_tags.assign(m_offsets.size(), 0);
        for (const quint32 stored : old) {
            if (stored != Empty)
                place(hashAt(stored), stored);
        }
    }
    place(hash, offset);
    ++m_count;
    return -1;
}
