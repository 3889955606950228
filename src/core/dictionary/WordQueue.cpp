#include "core/dictionary/WordQueue.h"

#include <new>
#include <stdexcept>

void WordQueue::assign(QStringList entries)
{
    // The tree first: when its memory cannot be had, the queue stays as it was.
    TakenTree tree = takenTree(entries.size());
    m_text.reset();
    m_list = std::move(entries);
    start(std::move(tree), m_list.size());
}

void WordQueue::assign(std::shared_ptr<const DictionaryText> entries)
{
    const qsizetype n = entries ? entries->count() : 0;
    TakenTree tree = takenTree(n);
    m_list.clear();
    m_text = std::move(entries);
    start(std::move(tree), n);
}

WordQueue::TakenTree WordQueue::takenTree(qsizetype n)
{
    TakenTree tree(static_cast<quint32*>(std::calloc(size_t(n) + 1, sizeof(quint32))));
    if (!tree)
        throw std::bad_alloc();
    return tree;
}

void WordQueue::start(TakenTree tree, qsizetype n)
{
    m_taken = std::move(tree);
    m_size = n;
    m_remaining = n;
    m_topBit = 1;
    while (m_topBit * 2 <= n)
        m_topBit *= 2;
}

qsizetype WordQueue::indexOf(qsizetype position) const
{
    if (position < 0 || position >= m_remaining)
        throw std::out_of_range("word queue position out of range");
    // Finds the smallest index whose prefix of entries still in the pass exceeds the
    // position. Node i covers the step entries up to i, step being its lowest set bit.
    qsizetype index = 0;
    qsizetype rest = position + 1;
    for (qsizetype step = m_topBit; step > 0; step /= 2) {
        const qsizetype next = index + step;
        if (next > m_size)
            continue;
        const qsizetype left = step - qsizetype(m_taken[size_t(next)]);
        if (left < rest) {
            index = next;
            rest -= left;
        }
    }
    return index; // 0-based entry index
}

QString WordQueue::at(qsizetype position) const
{
    const qsizetype index = indexOf(position);
    return m_text ? m_text->entry(index) : m_list.at(index);
}

void WordQueue::removeAt(qsizetype position)
{
    const qsizetype index = indexOf(position);
    for (qsizetype i = index + 1; i <= m_size; i += i & -i)
        m_taken[size_t(i)] += 1;
    --m_remaining;
    if (m_remaining == 0)
        clear();
}

QStringList WordQueue::toList() const
{
    QStringList list;
    list.reserve(m_remaining);
    for (qsizetype p = 0; p < m_remaining; ++p)
        list.append(at(p));
    return list;
}
