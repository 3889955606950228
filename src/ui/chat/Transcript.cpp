#include "ui/chat/Transcript.h"

#include "core/chat/ChatLine.h"
#include "ui/chat/DocumentWindow.h"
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
    m_documentWindow = new DocumentWindow(
        { *this, *m_layout, [this] { return firstVisibleBlock().blockNumber(); },
            [this](QTextCursor& cursor, const ChatLine& line) { writeText(cursor, line); }, m_plain },
        this);
}

int Transcript::linesKept() const
{
    return m_documentWindow->linesKept();
}

void Transcript::setLinesKept(int lines)
{
    m_documentWindow->setLinesKept(lines);
}

int Transcript::linesTakenOut() const
{
    return m_documentWindow->linesTakenOut();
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
    m_documentWindow->afterWrite();
}

QMimeData* Transcript::createMimeDataFromSelection() const
{
    if (m_documentWindow->linesTakenOut() == 0 || !m_documentWindow->wholeDocumentSelected())
        return QPlainTextEdit::createMimeDataFromSelection();
    // All of the document is selected: the lines before it, taken out for now, belong to
    // the copy too, written as the document writes its own plain text. The caller owns
    // the data, as with the base.
    QString text = m_documentWindow->textTakenOut();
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
    m_documentWindow->lineWritten(std::move(kept));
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
    DocumentWindow::scrollUnmeasured(*this, [bar] { bar->setValue(bar->maximum()); });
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
