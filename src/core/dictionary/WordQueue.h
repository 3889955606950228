#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The entries of the dictionary not yet asked in the current pass, in file order.
// Reading and removing the entry at a position cost O(log n); nothing is copied.
class WordQueue
{
public:
    void assign(QStringList entries);
    void clear() { assign({}); }

    qsizetype count() const { return m_remaining; }
    bool isEmpty() const { return m_remaining == 0; }
    // Positions count from 0 over the remaining entries.
    const QString& at(qsizetype position) const;
    void removeAt(qsizetype position);
    QStringList toList() const;

private:
    qsizetype indexOf(qsizetype position) const;

    QStringList m_entries;
    std::vector<qsizetype> m_tree; // Fenwick tree of the entries still in the queue
    qsizetype m_remaining = 0;
    qsizetype m_topBit = 0;
};
