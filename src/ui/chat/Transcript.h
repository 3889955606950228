#pragma once

#include "core/chat/ChatLine.h"
#include "core/chat/ChatView.h"

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>

class DocumentWindow;
class QMimeData;
class TranscriptLayout;

#include <functional>
#include <vector>

// The read-only chat history: coloured lines appended at the end. Each is one edit of
// the document (the block, its text and its colours together), so that it is laid out
// once and only its own strip of the view is repainted. Font face and size belong to
// the widget's font, so restyling the whole text is one font change. Its document is a
// window onto the history (DocumentWindow), so that a line costs the same however long
// the history is; a copy of the whole document (select all) takes the earlier lines
// with it.
class Transcript : public QPlainTextEdit, public ChatView
{
    Q_OBJECT

public:
    explicit Transcript(QWidget* parent = nullptr);

    QString lastLine() const override;
    int lineCount() const { return m_lineCount; }
    void appendLine(const ChatLine& line) override;
    void appendLines(const QList<ChatLine>& lines) override;
    // Unless the transcript is the window's active control, show the end.
    void followEnd() override;
    // Calls shown once the frame of the view's next paint has been handed to the display.
    void callWhenShown(std::function<void()> shown) override;

    // Text size and face of the whole transcript, old and new lines alike.
    void setTextPointSize(int points);
    void setTextFamily(const QString& family);
    // A restyle reaches the lines out of view in slices, between events; true until
    // the last is done.
    bool isRestyling() const;
    void setBackgroundColour(const QColor& colour);
    QColor backgroundColour() const;

    // How many of the latest lines the document keeps while the player does not read
    // further back; the batches taken out and brought back are a twentieth of it.
    int linesKept() const;
    void setLinesKept(int lines);
    // Lines written before the document's first, taken out of it for now.
    int linesTakenOut() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void insertLine(QTextCursor& cursor, const ChatLine& line);
    void writeText(QTextCursor& cursor, const ChatLine& line);
    // Repaints the strip of the lines just appended, if the old end is in sight.
    void repaintAppended(const QTextBlock& first);
    void applyFont(const QFont& font);
    // Brings the scroll range up to date with the document as it is laid out now.
    void refreshScrollRange();
    const QTextCharFormat& nameFormat(const QColor& colour);

    TranscriptLayout* m_layout;
    DocumentWindow* m_documentWindow;
    QTextCursor m_end;
    QString m_lastLine;
    QTextCharFormat m_plain;
    QTextCharFormat m_stamp;
    QTextCharFormat m_name;
    int m_lineCount = 0;
    bool m_scrolledSincePaint = false;
    bool m_rangeStale = false;
    bool m_rangeRefreshQueued = false;
    std::vector<std::function<void()>> m_whenShown;
};
