#include "core/dictionary/WordQueue.h"

#include <stdexcept>

void WordQueue::assign(QStringList entries)
{
    m_text.reset();
    m_list = std::move(entries);
    rebuild(m_list.size());
}

void WordQueue::assign(std::shared_ptr<const DictionaryText> entries)
{
    m_list.clear();
    m_text = std::move(entries);
    rebuild(m_text ? m_text->count() : 0);
}

void WordQueue::rebuild(qsizetype n)
{
    m_tree.assign(size_t(n) + 1, 0);
    for (qsizetype i = 1; i <= n; ++i) {
        m_tree[size_t(i)] += 1;
        const qsizetype parent = i + (i & -i);
        if (parent <= n)
            m_tree[size_t(parent)] += m_tree[size_t(i)];
    }
    m_remaining = n;
    m_topBit = 1;
    while (m_topBit * 2 <= n)
        m_topBit *= 2;
}

qsizetype WordQueue::indexOf(qsizetype position) const
{
    if (position < 0 || position >= m_remaining)
        throw std::out_of_range("word queue position out of range");
    // Finds the smallest index whose prefix count exceeds the position.
    qsizetype index = 0;
    qsizetype rest = position + 1;
    for (qsizetype step = m_topBit; step > 0; step /= 2) {
        const qsizetype next = index + step;
        if (next < qsizetype(m_tree.size()) && qsizetype(m_tree[size_t(next)]) < rest) {
            index = next;
            rest -= qsizetype(m_tree[size_t(next)]);
        }
    }
    return index; // 0-based entry index
}

QString WordQueue::at(qsizetype position) const
{
    const qsizetype index = indexOf(position);
    return m_text ? m_text->entry(index).toString() : m_list.at(index);
}

void WordQueue::removeAt(qsizetype position)
{
    const qsizetype index = indexOf(position);
    for (qsizetype i = index + 1; i < qsizetype(m_tree.size()); i += i & -i)
        m_tree[size_t(i)] -= 1;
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
