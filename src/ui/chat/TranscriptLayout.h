#pragma once

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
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
    // Lines were added (a positive count) or taken away at the top: the lines still
    // waiting for their restyle keep their place.
    void shiftLines(int count);

    void documentChanged(int from, int charsRemoved, int charsAdded) override;

Q_SIGNALS:
    // Lines were appended at the end, the given one first. Nothing is announced for
    // them otherwise: the view knows where its end is and repaints the strip they take
    // if it is in sight, while the plain-text view would look each of them up from
    // its first visible line, a walk that grows with the length of the history.
    void linesAppended(const QTextBlock& first);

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
    int m_characters = 1;
    std::vector<Range> m_pending;
    QTimer m_slices;
};
