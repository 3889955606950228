#include "ui/chat/DocumentWindow.h"

#include "ui/chat/TranscriptLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {
// Lines taken out or brought back in one pass of the event loop, as a share of the
// lines kept: a batch takes a few milliseconds.
constexpr int BatchShare = 20;
constexpr int MinimumBatch = 10;
} // namespace

DocumentWindow::DocumentWindow(View view, QObject* parent)
    : QObject(parent)
    , m_view(std::move(view))
{
    connect(m_view.edit.verticalScrollBar(), &QScrollBar::valueChanged, this,
        &DocumentWindow::bringBackWhenNearTop);
}

void DocumentWindow::lineWritten(ChatLine line)
{
    m_history.push_back(std::move(line));
}

void DocumentWindow::afterWrite()
{
    if (m_view.edit.document()->blockCount() > m_linesKept + batchLines())
        queueTakingOut();
}

void DocumentWindow::setLinesKept(int lines)
{
    m_linesKept = std::max(lines, MinimumBatch);
    queueTakingOut();
}

void DocumentWindow::queueTakingOut()
{
    if (std::exchange(m_takingOutQueued, true))
        return;
    // Posted to the view, with whose other posted work it is handled.
    QMetaObject::invokeMethod(
        &m_view.edit, [this] { takeOutEarlyLines(); }, Qt::QueuedConnection);
}

int DocumentWindow::batchLines() const
{
    return std::max(MinimumBatch, m_linesKept / BatchShare);
}

int DocumentWindow::nearTopLines() const
{
    return m_view.edit.verticalScrollBar()->pageStep() * 2;
}

bool DocumentWindow::wholeDocumentSelected() const
{
    const QTextCursor selection = m_view.edit.textCursor();
    return selection.hasSelection() && selection.selectionStart() == 0
        && selection.selectionEnd() == m_view.edit.document()->characterCount() - 1;
}

QString DocumentWindow::textTakenOut() const
{
    QString text;
    for (int i = 0; i < m_firstInDocument; ++i) {
        text += m_history[size_t(i)].text;
        text += u'\n';
    }
    return text;
}

void DocumentWindow::refreshScrollRange() const
{
    auto* layout = m_view.edit.document()->documentLayout();
    Q_EMIT layout->documentSizeChanged(layout->documentSize());
}

void DocumentWindow::takeOutEarlyLines()
{
    m_takingOutQueued = false;
    QTextDocument* doc = m_view.edit.document();
    refreshScrollRange();
    const int batch = batchLines();
    // Only lines well above the view and above the player's selection go: what is left
    // above the view is never near enough to the top to be brought back at once (every
    // line takes at least one line of the view).
    const QTextCursor selection = m_view.edit.textCursor();
    const int reach = std::min(m_view.firstVisibleLine() - std::max(2 * batch, nearTopLines() + batch),
        selection.hasSelection() ? doc->findBlock(selection.selectionStart()).blockNumber()
                                 : doc->blockCount());
    const int count = std::min({ doc->blockCount() - m_linesKept, batch, reach });
    if (count <= 0)
        return; // looked at again after the next line
    const ViewTop top = viewTop();
    QTextCursor cursor(doc);
    cursor.setPosition(doc->findBlockByNumber(count).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_firstInDocument += count;
    m_view.layout.shiftLines(-count);
    restoreViewTop({ top.line - count, top.within });
    if (doc->blockCount() > m_linesKept)
        queueTakingOut();
}

void DocumentWindow::bringBackWhenNearTop(int value)
{
    if (m_firstInDocument == 0 || value > nearTopLines() || std::exchange(m_bringingBackQueued, true))
        return;
    QMetaObject::invokeMethod(
        &m_view.edit, [this] { bringBackEarlierLines(); }, Qt::QueuedConnection);
}

void DocumentWindow::bringBackEarlierLines()
{
    m_bringingBackQueued = false;
    if (m_firstInDocument == 0 || m_view.edit.verticalScrollBar()->value() > nearTopLines())
        return;
    const int count = std::min(m_firstInDocument, batchLines());
    QTextDocument* doc = m_view.edit.document();
    refreshScrollRange();
    const ViewTop top = viewTop();
    const bool whole = wholeDocumentSelected();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    for (int i = m_firstInDocument - count; i < m_firstInDocument; ++i) {
        m_view.writeLine(cursor, m_history[size_t(i)]);
        cursor.insertBlock(QTextBlockFormat(), m_view.lineBreak);
    }
    cursor.endEditBlock();
    m_firstInDocument -= count;
    m_view.layout.shiftLines(count);
    if (whole) {
        // Everything was selected, and still is: the lines back at the top too. Setting
        // the selection scrolls to its end, which restoreViewTop undoes; with updates
        // off the scroll measures nothing on its way.
        QTextCursor all(doc);
        all.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        scrollUnmeasured(m_view.edit, [&] { m_view.edit.setTextCursor(all); });
    }
    restoreViewTop({ top.line + count, top.within });
}

DocumentWindow::ViewTop DocumentWindow::viewTop() const
{
    const QTextBlock first = m_view.edit.document()->findBlockByNumber(m_view.firstVisibleLine());
    return { first.blockNumber(), m_view.edit.verticalScrollBar()->value() - first.firstLineNumber() };
}

void DocumentWindow::restoreViewTop(const ViewTop& top)
{
    refreshScrollRange();
    // The line at the top is laid out first, so that its own wrapped lines count: an edit
    // at the top may have cleared its layout.
    const QTextBlock first = m_view.edit.document()->findBlockByNumber(top.line);
    m_view.layout.blockBoundingRect(first);
    const int within = std::clamp(top.within, 0, std::max(0, first.lineCount() - 1));
    scrollUnmeasured(
        m_view.edit, [&] { m_view.edit.verticalScrollBar()->setValue(first.firstLineNumber() + within); });
}

void DocumentWindow::scrollUnmeasured(QPlainTextEdit& edit, const std::function<void()>& scroll)
{
    // With updates off the view takes its new first line without measuring the way from
    // the old one (which lays out every line in between) nor moving the pixels on screen;
    // turning them on again schedules one paint of the whole view.
    QWidget* view = edit.viewport();
    const bool updates = view->updatesEnabled();
    view->setUpdatesEnabled(false);
    scroll();
    view->setUpdatesEnabled(updates);
}
