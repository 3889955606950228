#pragma once

#include "core/chat/ChatLine.h"
#include "core/chat/ChatView.h"

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>

class QMimeData;
class TranscriptLayout;

#include <deque>
#include <functional>
#include <vector>

// The read-only chat history. Lines are only ever appended at the end, each as one
// edit of the document (the block, its text and its colours together), so that it
// is laid out once and only its own strip of the view is repainted. Font face and
// size belong to the widget's font, so restyling the whole text is one font change.
//
// Every line is kept, but the document holds only the latest of them (linesKept(),
// and what the player has scrolled back to): the text document's trees grow deeper
// with every line and its lookups slower, so lines far above the view are taken out
// of it in batches, and brought back, a batch at a time, when the player scrolls up
// to them. A line thus costs the same however long the history is, and a copy of the
// whole document (select all) takes the earlier lines with it.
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
    int linesKept() const { return m_linesKept; }
    void setLinesKept(int lines);
    // Lines written before the document's first, taken out of it for now.
    int linesTakenOut() const { return m_firstInDocument; }

protected:
    void paintEvent(QPaintEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void insertLine(QTextCursor& cursor, const ChatLine& line);
    void writeText(QTextCursor& cursor, const ChatLine& line);
    // Takes lines far above the view out of the document, a batch at a pass of the
    // event loop, while there are more than linesKept(); the view keeps its place.
    void queueTakingOut();
    void takeOutEarlyLines();
    // Brings back the batch of lines before the document's first, once the player
    // has scrolled near the top; the view keeps its place.
    void bringBackWhenNearTop(int value);
    void bringBackEarlierLines();
    int batchLines() const;
    // How close to the top (in lines of the view) the view comes before earlier lines
    // are brought back.
    int nearTopLines() const;
    bool wholeDocumentSelected() const;
    // The line at the top of the view and how many of its wrapped lines are above the
    // view. After lines were added or taken away at the top, the old scroll position
    // means other lines: the view is set back to the same line, without moving the
    // pixels on screen.
    struct ViewTop
    {
        int line;
        int within;
    };
    // Read with the scroll range up to date.
    ViewTop viewTop() const;
    void restoreViewTop(const ViewTop& top);
    // Runs a change that scrolls the view, with the view's updates off.
    void scrollUnmeasured(const std::function<void()>& scroll);
    // Repaints the strip of the lines just appended, if the old end is in sight.
    void repaintAppended(const QTextBlock& first);
    void applyFont(const QFont& font);
    // Brings the scroll range up to date with the document as it is laid out now.
    void refreshScrollRange();
    const QTextCharFormat& nameFormat(const QColor& colour);

    TranscriptLayout* m_layout;
    std::deque<ChatLine> m_history;
    int m_firstInDocument = 0; // the m_history line the document begins with
    int m_linesKept = 20000;
    bool m_takingOutQueued = false;
    bool m_bringingBackQueued = false;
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
