#include "ui/chat/Transcript.h"

#include "core/chat/ChatLine.h"
#include "ui/platform/Colour.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {
const QColor TimestampGrey(0x80, 0x80, 0x80);
}

Transcript::Transcript(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    document()->setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    resetStyle();
}

QString Transcript::lastLine() const
{
    return document()->lastBlock().text();
}

void Transcript::appendLine(const ChatLine& line)
{
    appendText(line.text);
    if (line.hasHeader())
        colourHeader(line.nameLength, Colour::toQColor(line.nameColour));
    resetStyle();
}

void Transcript::appendText(const QString& text)
{
    // A line is one line: a pasted line break would split it and misplace its colours.
    // Only a line that holds one is copied.
    QString line = text;
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    if (std::any_of(text.cbegin(), text.cend(), isBreak))
        std::replace_if(line.begin(), line.end(), isBreak, QChar(u' '));
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (m_lineCount > 0)
        cursor.insertBlock(QTextBlockFormat(), m_insertStyle);
    cursor.insertText(line, m_insertStyle);
    ++m_lineCount;
}

void Transcript::colourHeader(int nameLength, const QColor& colour)
{
    const QTextBlock line = document()->lastBlock();
    const int start = line.position();
    QTextCursor cursor(document());

    QTextCharFormat stamp;
    stamp.setForeground(TimestampGrey);
    stamp.setFontWeight(QFont::Normal);
    cursor.setPosition(start);
    cursor.setPosition(std::min(start + 10, start + line.length() - 1), QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(stamp);

    QTextCharFormat name;
    name.setForeground(colour);
    name.setFontWeight(QFont::Bold);
    const int nameStart = std::min(start + 12, start + line.length() - 1);
    cursor.setPosition(nameStart);
    cursor.setPosition(std::min(nameStart + nameLength, start + line.length() - 1), QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(name);
}

void Transcript::resetStyle()
{
    m_insertStyle.setForeground(QColor(Qt::black));
    m_insertStyle.setFontWeight(QFont::Normal);
}

void Transcript::followEnd()
{
    if (window()->focusWidget() == this)
        return;
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    ensureCursorVisible();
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

void Transcript::applyFont(const QFont& font)
{
    setFont(font);
    // After a font change the view keeps its old scroll range while all lines still
    // fit; announcing the new document size brings the range up to date.
    auto* layout = document()->documentLayout();
    Q_EMIT layout->documentSizeChanged(layout->documentSize());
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
