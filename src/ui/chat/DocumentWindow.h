#pragma once

#include "core/chat/ChatLine.h"

#include <QObject>
#include <QString>
#include <QTextCharFormat>

#include <deque>
#include <functional>

class QPlainTextEdit;
class QTextCursor;
class TranscriptLayout;

// The transcript's document as a window onto its history. Every line is kept here, but
// the document holds only the latest of them (linesKept(), and what the player has
// scrolled back to): the text document's trees grow deeper with every line and its
// lookups slower, so lines far above the view are taken out of it in batches, and
// brought back, a batch at a time, when the player scrolls up to them. Either way the
// view keeps its place: the line at its top, and how far into its wrapped lines the view
// began.
class DocumentWindow : public QObject
{
    Q_OBJECT

public:
    struct View
    {
        QPlainTextEdit& edit;
        TranscriptLayout& layout;
        // The number of the document's line at the top of the view.
        std::function<int()> firstVisibleLine;
        // Writes a line's text with its colours at the cursor.
        std::function<void(QTextCursor&, const ChatLine&)> writeLine;
        // The style of the break between two lines.
        QTextCharFormat lineBreak;
    };

    explicit DocumentWindow(View view, QObject* parent = nullptr);

    // A line was written at the end of the document.
    void lineWritten(ChatLine line);
    // Lines far above the view go once the write is done.
    void afterWrite();

    // How many of the latest lines the document keeps while the player does not read
    // further back; the batches taken out and brought back are a twentieth of it.
    int linesKept() const { return m_linesKept; }
    void setLinesKept(int lines);
    // Lines written before the document's first, taken out of it for now.
    int linesTakenOut() const { return m_firstInDocument; }
    // Whether all of the document is selected.
    bool wholeDocumentSelected() const;
    // The lines taken out, as plain text, one line break after each: a copy of the whole
    // document begins with them.
    QString textTakenOut() const;

    // Runs a change that scrolls the view, with the view's updates off, so that the view
    // takes its new first line without measuring the way from the old one.
    static void scrollUnmeasured(QPlainTextEdit& edit, const std::function<void()>& scroll);

private:
    struct ViewTop
    {
        int line;
        int within;
    };
    void queueTakingOut();
    void takeOutEarlyLines();
    void bringBackWhenNearTop(int value);
    void bringBackEarlierLines();
    int batchLines() const;
    // How close to the top (in lines of the view) the view comes before earlier lines
    // are brought back.
    int nearTopLines() const;
    // Read with the scroll range up to date.
    ViewTop viewTop() const;
    void restoreViewTop(const ViewTop& top);
    void refreshScrollRange() const;

    View m_view;
    std::deque<ChatLine> m_history;
    int m_firstInDocument = 0; // the m_history line the document begins with
    int m_linesKept = 20000;
    bool m_takingOutQueued = false;
    bool m_bringingBackQueued = false;
};
