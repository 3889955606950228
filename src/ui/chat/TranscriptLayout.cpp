#include "ui/chat/TranscriptLayout.h"

#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {
// Lines cleared at once around the view and per slice: a slice takes about a
// millisecond, the lines in view are drawn in the new style at the next paint.
constexpr int AroundView = 300;
constexpr int SliceLines = 8000;
} // namespace

TranscriptLayout::TranscriptLayout(QTextDocument* document)
    : QPlainTextDocumentLayout(document)
    , m_blocks(document->blockCount())
    , m_characters(document->characterCount())
{
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &TranscriptLayout::clearNextSlice);
}

void TranscriptLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument* doc = document();
    const int blocks = doc->blockCount();
    const int knownBlocks = std::exchange(m_blocks, blocks);
    const int characters = doc->characterCount();
    const int knownCharacters = std::exchange(m_characters, characters);
    if (blocks > knownBlocks && knownBlocks >= 1 && charsRemoved == 0 && charsAdded > blocks - knownBlocks
        && from == knownCharacters - 1 && from + charsAdded == characters - 1) {
        // Lines appended: the break after the old last line and the new lines, told by the
        // counts alone, with no lookup of a line by its number. The line before keeps its
        // text and so its layout; only the new ones are laid out, and only their own strip
        // is repainted. The scroll range is measured once the writer is done (the
        // transcript asks for it), not again for every line of a block.
        {
            const QSignalBlocker quiet(this);
            QPlainTextDocumentLayout::documentChanged(from + 1, 0, charsAdded - 1);
        }
        Q_EMIT linesAppended(doc->findBlock(from + 1));
        return;
    }
    if (from == 0 && charsAdded == 0 && charsRemoved > 0 && blocks < knownBlocks) {
        // Whole lines taken away at the top: the lines left keep their text and their
        // layout; only the first is looked at again.
        QPlainTextDocumentLayout::documentChanged(0, 0, 0);
        return;
    }
    // A restyle announces the whole text as changed, nothing removed.
    const bool wholeText = from == 0 && charsRemoved == 0 && charsAdded >= doc->characterCount();
    if (!wholeText || blocks <= 2 * AroundView + SliceLines) {
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        return;
    }
    // The whole text restyled: what the player sees first (the view and the end, where
    // the scroll range is measured), then the rest in slices.
    m_pending.clear();
    const int last = blocks - 1;
    const int viewFirst = std::clamp(m_firstVisible - AroundView / 3, 0, last);
    const int viewLast = std::min(last, viewFirst + AroundView);
    const int endFirst = std::max(0, last - AroundView);
    clearLines({ endFirst, last }, false);
    if (viewLast < endFirst)
        clearLines({ viewFirst, viewLast }, false);
    const auto queue = [this](int first, int lastLine) {
        for (int start = first; start <= lastLine; start += SliceLines)
            m_pending.push_back({ start, std::min(lastLine, start + SliceLines - 1) });
    };
    if (viewLast < endFirst) {
        queue(viewLast + 1, endFirst - 1);
        queue(0, viewFirst - 1);
    } else {
        queue(0, std::min(viewFirst, endFirst) - 1);
    }
    std::reverse(m_pending.begin(), m_pending.end()); // taken from the back
    requestUpdate();
    Q_EMIT documentSizeChanged(documentSize());
    if (m_pending.empty())
        m_slices.stop();
    else
        m_slices.start();
}

void TranscriptLayout::shiftLines(int count)
{
    m_firstVisible = std::max(0, m_firstVisible + count);
    for (Range& range : m_pending) {
        range.first = std::max(0, range.first + count);
        range.last += count;
    }
    // A range wholly taken away has nothing left to restyle.
    m_pending.erase(
        std::remove_if(m_pending.begin(), m_pending.end(), [](const Range& range) { return range.last < 0; }),
        m_pending.end());
}

void TranscriptLayout::clearLines(const Range& range, bool announce)
{
    if (range.first > range.last)
        return;
    QTextDocument* doc = document();
    const QTextBlock first = doc->findBlockByNumber(range.first);
    const QTextBlock last = doc->findBlockByNumber(range.last);
    const int from = first.position();
    const int length = last.position() + last.length() - from;
    // Lines out of view change nothing on screen; only the scroll range may change,
    // and that is announced once the last slice is done.
    const QSignalBlocker quiet(announce ? nullptr : this);
    if (range.first == range.last) {
        QTextBlock block = first;
        block.clearLayout();
        return;
    }
    QPlainTextDocumentLayout::documentChanged(from, 0, length);
}

void TranscriptLayout::clearNextSlice()
{
    if (m_pending.empty()) {
        m_slices.stop();
        return;
    }
    const Range range = m_pending.back();
    m_pending.pop_back();
    clearLines(range, false);
    if (m_pending.empty()) {
        m_slices.stop();
        Q_EMIT documentSizeChanged(documentSize());
    }
}
