#pragma once

#include "core/chat/ChatView.h"

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>

class TranscriptLayout;

#include <functional>
#include <vector>

// The read-only chat history. Lines are only ever appended at the end, each as one
// edit of the document (the block, its text and its colours together), so that it
// is laid out once and only its own strip of the view is repainted; each costs the
// same however long the history is. Font face and size belong to the widget's font,
// so restyling the whole text is one font change.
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
    // Calls shown once the view has next been painted.
    void callWhenShown(std::function<void()> shown) override;

    // Text size and face of the whole transcript, old and new lines alike.
    void setTextPointSize(int points);
    void setTextFamily(const QString& family);
    // A restyle reaches the lines out of view in slices, between events; true until
    // the last is done.
    bool isRestyling() const;
    void setBackgroundColour(const QColor& colour);
    QColor backgroundColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void insertLine(QTextCursor& cursor, const ChatLine& line);
    void applyFont(const QFont& font);
    // Brings the scroll range up to date with the document as it is laid out now.
    void refreshScrollRange();
    const QTextCharFormat& nameFormat(const QColor& colour);

    TranscriptLayout* m_layout;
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
