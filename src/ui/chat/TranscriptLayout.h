#pragma once

#include <QPlainTextDocumentLayout>
#include <QTimer>

#include <vector>

// The transcript's layout. A change of the whole text's style (its font) would
// clear the layout of every line at once, which on a long history holds the
// keyboard for tens of milliseconds; here the lines in view and at the end are
// cleared first, the rest in slices between events.
class TranscriptLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

public:
    explicit TranscriptLayout(QTextDocument* document);

    // The first line in view, so that a restyle begins there.
    void setFirstVisibleLine(int blockNumber) { m_firstVisible = blockNumber; }
    // Lines of the last restyle still waiting for their slice.
    bool isRestyling() const { return !m_pending.empty(); }

    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    struct Range
    {
        int first;
        int last; // block numbers, inclusive
    };
    void clearLines(const Range& range, bool announce);
    void clearNextSlice();

    int m_firstVisible = 0;
    int m_blocks = 1;
    std::vector<Range> m_pending;
    QTimer m_slices;
};
