#include "ui/chat/Transcript.h"

#include "core/chat/ChatLine.h"
#include "ui/chat/TranscriptLayout.h"
#include "ui/platform/Colour.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>

namespace {
const QColor TimestampGrey(0x80, 0x80, 0x80);
constexpr int StampLength = 10;
constexpr int NameStart = 12;

// Lines taken out or brought back in one pass of the event loop, as a share of the
// lines kept: a batch takes a few milliseconds.
constexpr int BatchShare = 20;
constexpr int MinimumBatch = 10;

bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}
} // namespace

Transcript::Transcript(QWidget* parent)
    : QPlainTextEdit(parent)
{
    // The widget's own document, given a layout of the transcript's own; like the one it
    // replaces, it measures on the view and wraps nothing until the view has its size.
    QTextDocument* doc = document();
    m_layout = new TranscriptLayout(doc);
    m_layout->setPaintDevice(viewport());
    doc->setDocumentLayout(m_layout);
    connect(m_layout, &TranscriptLayout::linesAppended, this, &Transcript::repaintAppended);
    m_end = QTextCursor(doc);
    setReadOnly(true);
    setUndoRedoEnabled(false);
    document()->setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Text written is black and regular, but for the header's own colours.
    m_plain.setForeground(QColor(Qt::black));
    m_plain.setFontWeight(QFont::Normal);
    m_stamp = m_plain;
    m_stamp.setForeground(TimestampGrey);
    m_name = m_plain;
    m_name.setFontWeight(QFont::Bold);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &Transcript::bringBackWhenNearTop);
}

void Transcript::setLinesKept(int lines)
{
    m_linesKept = std::max(lines, MinimumBatch);
    queueTakingOut();
}

QString Transcript::lastLine() const
{
    return m_lastLine;
}

const QTextCharFormat& Transcript::nameFormat(const QColor& colour)
{
    if (m_name.foreground().color() != colour)
        m_name.setForeground(colour);
    return m_name;
}

void Transcript::appendLine(const ChatLine& line)
{
    appendLines({ line });
}

void Transcript::appendLines(const QList<ChatLine>& lines)
{
    // One edit: the document announces the new blocks once, each is laid out once, and
    // only the strip they take is repainted. Inside the edit, moving the cursor lays
    // nothing out.
    QTextCursor& cursor = m_end;
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    for (const ChatLine& line : lines)
        insertLine(cursor, line);
    cursor.endEditBlock();
    // The scroll range follows once the current write is done: at its followEnd, or
    // at the next pass of the event loop for a write that ends without one.
    m_rangeStale = true;
    if (!std::exchange(m_rangeRefreshQueued, true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_rangeRefreshQueued = false;
                if (m_rangeStale)
                    refreshScrollRange();
            },
            Qt::QueuedConnection);
    }
    if (document()->blockCount() > m_linesKept + batchLines())
        queueTakingOut();
}

void Transcript::queueTakingOut()
{
    if (std::exchange(m_takingOutQueued, true))
        return;
    QMetaObject::invokeMethod(this, &Transcript::takeOutEarlyLines, Qt::QueuedConnection);
}

int Transcript::batchLines() const
{
    return std::max(MinimumBatch, m_linesKept / BatchShare);
}

int Transcript::nearTopLines() const
{
    return verticalScrollBar()->pageStep() * 2;
}

bool Transcript::wholeDocumentSelected() const
{
    const QTextCursor selection = textCursor();
    return selection.hasSelection() && selection.selectionStart() == 0
        && selection.selectionEnd() == document()->characterCount() - 1;
}

void Transcript::takeOutEarlyLines()
{
    m_takingOutQueued = false;
    QTextDocument* doc = document();
    refreshScrollRange();
    const int batch = batchLines();
    // Only lines well above the view and above the player's selection go: what is left
    // above the view is never near enough to the top to be brought back at once (every
    // line takes at least one line of the view).
    const QTextCursor selection = textCursor();
    const int reach
        = std::min(firstVisibleBlock().blockNumber() - std::max(2 * batch, nearTopLines() + batch),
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
    m_layout->shiftLines(-count);
    restoreViewTop({ top.line - count, top.within });
    if (doc->blockCount() > m_linesKept)
        queueTakingOut();
}

void Transcript::bringBackWhenNearTop(int value)
{
    if (m_firstInDocument == 0 || value > nearTopLines() || std::exchange(m_bringingBackQueued, true))
        return;
    QMetaObject::invokeMethod(this, &Transcript::bringBackEarlierLines, Qt::QueuedConnection);
}

void Transcript::bringBackEarlierLines()
{
    m_bringingBackQueued = false;
    if (m_firstInDocument == 0 || verticalScrollBar()->value() > nearTopLines())
        return;
    const int count = std::min(m_firstInDocument, batchLines());
    QTextDocument* doc = document();
    refreshScrollRange();
    const ViewTop top = viewTop();
    const bool whole = wholeDocumentSelected();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    for (int i = m_firstInDocument - count; i < m_firstInDocument; ++i) {
        writeText(cursor, m_history[size_t(i)]);
        cursor.insertBlock(QTextBlockFormat(), m_plain);
    }
    cursor.endEditBlock();
    m_firstInDocument -= count;
    m_layout->shiftLines(count);
    if (whole) {
        // Everything was selected, and still is: the lines back at the top too. Setting
        // the selection scrolls to its end, which restoreViewTop undoes; with updates
        // off the scroll measures nothing on its way.
        QTextCursor all(doc);
        all.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        scrollUnmeasured([&] { setTextCursor(all); });
    }
    restoreViewTop({ top.line + count, top.within });
}

Transcript::ViewTop Transcript::viewTop() const
{
    const QTextBlock first = firstVisibleBlock();
    return { first.blockNumber(), verticalScrollBar()->value() - first.firstLineNumber() };
}

void Transcript::restoreViewTop(const ViewTop& top)
{
    refreshScrollRange();
    // The line at the top is laid out first, so that its own wrapped lines count: an edit
    // at the top may have cleared its layout.
    const QTextBlock first = document()->findBlockByNumber(top.line);
    m_layout->blockBoundingRect(first);
    const int within = std::clamp(top.within, 0, std::max(0, first.lineCount() - 1));
    scrollUnmeasured([&] { verticalScrollBar()->setValue(first.firstLineNumber() + within); });
}

void Transcript::scrollUnmeasured(const std::function<void()>& scroll)
{
    // With updates off the view takes its new first line without measuring the way from
    // the old one (which lays out every line in between) nor moving the pixels on screen;
    // turning them on again schedules one paint of the whole view.
    QWidget* view = viewport();
    const bool updates = view->updatesEnabled();
    view->setUpdatesEnabled(false);
    scroll();
    view->setUpdatesEnabled(updates);
}

QMimeData* Transcript::createMimeDataFromSelection() const
{
    if (m_firstInDocument == 0 || !wholeDocumentSelected())
        return QPlainTextEdit::createMimeDataFromSelection();
    // All of the document is selected: the lines before it, taken out for now, belong to
    // the copy too, written as the document writes its own plain text. The caller owns
    // the data, as with the base.
    QString text;
    for (int i = 0; i < m_firstInDocument; ++i) {
        text += m_history[size_t(i)].text;
        text += u'\n';
    }
    text.replace(QChar::Nbsp, u' ');
    text += textCursor().selection().toPlainText();
    auto* copied = new QMimeData;
    copied->setText(text);
    return copied;
}

void Transcript::insertLine(QTextCursor& cursor, const ChatLine& line)
{
    // A line is one line: a pasted line break would split it and misplace its colours.
    // Only a line that holds one is copied.
    ChatLine kept = line;
    if (std::any_of(line.text.cbegin(), line.text.cend(), isBreak))
        std::replace_if(kept.text.begin(), kept.text.end(), isBreak, QChar(u' '));
    if (m_lineCount > 0)
        cursor.insertBlock(QTextBlockFormat(), m_plain);
    writeText(cursor, kept);
    m_lastLine = kept.text;
    m_history.push_back(std::move(kept));
    ++m_lineCount;
}

void Transcript::writeText(QTextCursor& cursor, const ChatLine& line)
{
    const QStringView all(line.text);
    if (line.hasHeader()) {
        const qsizetype size = all.size();
        const qsizetype stampEnd = std::min<qsizetype>(StampLength, size);
        const qsizetype nameStart = std::min<qsizetype>(NameStart, size);
        const qsizetype nameEnd = std::min<qsizetype>(nameStart + line.nameLength, size);
        cursor.insertText(all.first(stampEnd).toString(), m_stamp);
        cursor.insertText(all.sliced(stampEnd, nameStart - stampEnd).toString(), m_plain);
        cursor.insertText(all.sliced(nameStart, nameEnd - nameStart).toString(),
            nameFormat(Colour::toQColor(line.nameColour)));
        cursor.insertText(all.sliced(nameEnd).toString(), m_plain);
    } else {
        cursor.insertText(line.text, m_plain);
    }
}

void Transcript::repaintAppended(const QTextBlock& first)
{
    // The new lines begin right below the old last line: walk down from the first line
    // in view, at most a view's height, to find where.
    QWidget* view = viewport();
    const int bottom = view->height();
    const QAbstractTextDocumentLayout* layout = document()->documentLayout();
    qreal top = contentOffset().y();
    QTextBlock block = firstVisibleBlock();
    for (; block.isValid() && block != first; block = block.next()) {
        top += layout->blockBoundingRect(block).height();
        if (top > bottom)
            return; // the old end is below the view
    }
    if (!block.isValid())
        return;
    const int stripTop = std::max(0, int(top));
    view->update(QRect(0, stripTop, view->width(), bottom - stripTop + 1));
}

void Transcript::followEnd()
{
    // The range is brought up to date first: the lines just written, and after a change
    // of width or height it may still be the one computed for the old lines.
    refreshScrollRange();
    if (window()->focusWidget() == this)
        return;
    // The caret already stands at the end unless the player has moved it; moving
    // it costs a layout, so it is moved only then.
    QTextCursor caret = textCursor();
    if (caret.hasSelection() || !caret.atEnd()) {
        caret.movePosition(QTextCursor::End);
        setTextCursor(caret);
    }
    QScrollBar* bar = verticalScrollBar();
    if (bar->value() == bar->maximum())
        return;
    if (!m_scrolledSincePaint) {
        // The first scroll since the view was painted moves the pixels already there,
        // so that the paint draws only the new strip.
        bar->setValue(bar->maximum());
        m_scrolledSincePaint = true;
        return;
    }
    // Moving them again before they were painted would copy the whole view once per
    // line; the view is drawn afresh at the next paint instead.
    scrollUnmeasured([bar] { bar->setValue(bar->maximum()); });
}

void Transcript::refreshScrollRange()
{
    m_rangeStale = false;
    auto* layout = document()->documentLayout();
    Q_EMIT layout->documentSizeChanged(layout->documentSize());
}

void Transcript::callWhenShown(std::function<void()> shown)
{
    m_whenShown.push_back(std::move(shown));
}

void Transcript::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    m_scrolledSincePaint = false;
    if (m_whenShown.empty())
        return;
    // The frame reaches the display when the window's backing store is flushed, after
    // every widget of this paint has drawn: what waits for it runs once the paint's event
    // has been handled to its end.
    QMetaObject::invokeMethod(
        this,
        [this, shown = std::exchange(m_whenShown, {})] {
            for (const auto& call : shown)
                call();
        },
        Qt::QueuedConnection);
}

void Transcript::setTextPointSize(int points)
{
    QFont font = this->font();
    font.setPointSize(points);
    applyFont(font);
}

void Transcript::setTextFamily(const QString& family)
{
    QFont font = this->font();
    font.setFamily(family);
    applyFont(font);
}

bool Transcript::isRestyling() const
{
    return m_layout->isRestyling();
}

void Transcript::applyFont(const QFont& font)
{
    m_layout->setFirstVisibleLine(firstVisibleBlock().blockNumber());
    setFont(font);
    // After a font change the view keeps its old scroll range while all lines still
    // fit; announcing the new document size brings the range up to date.
    refreshScrollRange();
}

void Transcript::setBackgroundColour(const QColor& colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Inactive, QPalette::Base, colour);
    setPalette(palette);
}

QColor Transcript::backgroundColour() const
{
    return palette().color(QPalette::Base);
}
