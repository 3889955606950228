#pragma once

#include "core/chat/ChatView.h"

#include <QObject>
#include <QStringList>

class QWidget;

// The chat as a screen reader hears it while the focus stays in the input line. It
// stands between the chat writer and the transcript and passes every line on; the
// lines that matter (the bot's, the question's word) are gathered until the event that
// wrote them ends, then given to the input line's accessible description with one
// change event, which Orca speaks for the focused control. The description is emptied
// again at once, so that the next focus on the line reads only its name. Nothing
// changes on screen.
class ChatAnnouncer : public QObject, public ChatView
{
    Q_OBJECT

public:
    ChatAnnouncer(ChatView& transcript, QWidget& inputLine, QObject* parent = nullptr);

    QString lastLine() const override { return m_transcript.lastLine(); }
    void appendLine(const ChatLine& line) override;
    void appendLines(const QList<ChatLine>& lines) override;
    void followEnd() override { m_transcript.followEnd(); }
    void callWhenShown(std::function<void()> shown) override { m_transcript.callWhenShown(std::move(shown)); }

    // Something to say that is no chat line (the layout hint), in turn with the lines.
    void announce(const QString& text);
    // What is said of a chat line: a bot line's body, a plain line's text with its
    // blanks closed up; nothing for the player's own lines, blank lines and rulers.
    static QString spokenText(const ChatLine& line);

Q_SIGNALS:
    // A line has been written: what the player may be typing towards can have changed.
    void lineWritten();
    // What has just been given to the screen reader, as one text.
    void announced(const QString& text);

private:
    void take(const ChatLine& line);
    void flush();

    ChatView& m_transcript;
    QWidget& m_inputLine;
    QStringList m_pending;
};
