#pragma once

#include "core/chat/ChatView.h"

#include <QPlainTextEdit>
#include <QTextCharFormat>

// The read-only chat history. Lines are only ever appended at the end; each costs
// the same however long the history is. Font face and size belong to the widget's
// font, so restyling the whole text is one font change.
class Transcript : public QPlainTextEdit, public ChatView
{
    Q_OBJECT

public:
    explicit Transcript(QWidget* parent = nullptr);

    QString lastLine() const override;
    int lineCount() const { return m_lineCount; }
    void appendLine(const ChatLine& line) override;
    // Unless the transcript is the window's active control, show the end.
    void followEnd() override;

    // Text size and face of the whole transcript, old and new lines alike.
    void setTextPointSize(int points);
    void setTextFamily(const QString& family);
    void setBackgroundColour(const QColor& colour);
    QColor backgroundColour() const;

private:
    void appendText(const QString& text);
    // On the line just appended, characters 0 to 9 grey, and the name of the given
    // length from character 12 bold in the given colour.
    void colourHeader(int nameLength, const QColor& colour);
    // Text appended afterwards is black and regular.
    void resetStyle();
    void applyFont(const QFont& font);

    QTextCharFormat m_insertStyle;
    int m_lineCount = 0;
};
