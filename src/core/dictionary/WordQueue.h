#pragma once

#include "core/dictionary/DictionaryText.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The entries of the dictionary not yet asked in the current pass, in file order.
// Reading and removing the entry at a position cost O(log n); the entries are not
// copied: the queue shares the loaded text (or the list it was given).
class WordQueue
{
public:
    void assign(QStringList entries);
    void assign(std::shared_ptr<const DictionaryText> entries);
    void clear() { assign(QStringList()); }

    qsizetype count() const { return m_remaining; }
    bool isEmpty() const { return m_remaining == 0; }
    // Positions count from 0 over the remaining entries.
    QString at(qsizetype position) const;
    void removeAt(qsizetype position);
    QStringList toList() const;

private:
    void rebuild(qsizetype n);
    qsizetype indexOf(qsizetype position) const;

    QStringList m_list;
    std::shared_ptr<const DictionaryText> m_text;
    std::vector<quint32> m_tree; // Fenwick tree of the entries still in the queue
    qsizetype m_remaining = 0;
    qsizetype m_topBit = 0;
};
