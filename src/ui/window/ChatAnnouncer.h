#pragma once

#include "core/chat/ChatView.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// The chat as a screen reader hears it while the focus stays in the input line. It stands
// between the chat writer and the transcript and passes every line on; the lines that
// matter (the bot's, the question's word) are gathered until the event that wrote them
// ends, then given to the screen reader as one announcement, reordered for the ear: the
// question's word first, a verdict's time before its points. Nothing changes on screen.
//
// Between announcements the input line's accessible description holds what a player who
// cannot see the chat may want read again ("where am I", or the field read on focus): the
// welcome until the first line is sent (the lines before it are not announced: the reader says
// them with the field), then the open question's word, or after a verdict the whole verdict
// until the next question.
class ChatAnnouncer : public QObject, public ChatView
{
    Q_OBJECT

public:
    // How much is said. Full where each announcement cuts short the one still being spoken
    // (Qt's assertive announcements, from Qt 6.8); short where announcements queue (the
    // description's change event of older Qt), so that nothing is still being said when the
    // next question comes: the word alone for a question, "верно" (or "рекорд") for a verdict,
    // whose whole text then waits in the description, "Поехали" for the start.
    enum class Detail { Full, Short };
    static Detail platformDetail();

    // openWord: the word of the open question, empty while none is open.
    ChatAnnouncer(ChatView& transcript, QWidget& inputLine, std::function<QString()> openWord,
        QObject* parent = nullptr, Detail detail = platformDetail());

    QString lastLine() const override { return m_transcript.lastLine(); }
    void appendLine(const ChatLine& line) override;
    void appendLines(const QList<ChatLine>& lines) override;
    void followEnd() override { m_transcript.followEnd(); }
    void callWhenShown(std::function<void()> shown) override { m_transcript.callWhenShown(std::move(shown)); }

    // Something to say that is no chat line (the layout hint), in turn with the lines.
    void announce(const QString& text);
    // A line judged wrong while the game runs: "Неверно", before anything else of its event.
    void announceWrongLine();
    // A line has been sent: the welcome is no longer what the field holds.
    void lineSubmitted();
    // What is said of a chat line: a bot line's body, a plain line's text with its
    // blanks closed up; nothing for the player's own lines, blank lines and rulers.
    static QString spokenText(const ChatLine& line);

    // What the input line's description holds now (as set without a change event).
    QString restingText() const;

Q_SIGNALS:
    // A line has been written: what the player may be typing towards can have changed.
    void lineWritten();
    // What has just been given to the screen reader, as one text.
    void announced(const QString& text);

private:
    enum class Kind { Wrong, Word, Verdict, Record, QuestionHeader, Other };
    struct Spoken
    {
        Kind kind;
        QString text;
    };

    void take(const ChatLine& line);
    void add(Kind kind, const QString& text);
    void flush();
    QString compose(Detail detail) const;
    void rest();

    ChatView& m_transcript;
    QWidget& m_inputLine;
    std::function<QString()> m_openWord;
    Detail m_detail;
    QList<Spoken> m_pending;
    QString m_welcome;
    QString m_lastVerdict;
    bool m_submitted = false;
    // The same text twice in a row is told apart by a trailing blank (Orca drops a repeated description).
    bool m_alternate = false;
};
