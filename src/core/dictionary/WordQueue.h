#pragma once

#include "core/dictionary/DictionaryText.h"

#include <QString>
#include <QStringList>

#include <cstdlib>
#include <memory>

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
    struct FreeMemory
    {
        void operator()(quint32* memory) const { std::free(memory); }
    };
    using TakenTree = std::unique_ptr<quint32[], FreeMemory>;
    // Zeros for n entries; throws std::bad_alloc when the memory cannot be had.
    static TakenTree takenTree(qsizetype n);
    void start(TakenTree tree, qsizetype n);
    qsizetype indexOf(qsizetype position) const;

    QStringList m_list;
    std::shared_ptr<const DictionaryText> m_text;
    // A Fenwick tree (from 1) of the entries taken out of the pass. It starts as zeros
    // that calloc gets from the system untouched, so a pass over a million entries
    // costs no time to set up; a draw touches a score of its nodes.
    TakenTree m_taken;
    qsizetype m_size = 0;
    qsizetype m_remaining = 0;
    qsizetype m_topBit = 0;
};
