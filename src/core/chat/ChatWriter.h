#pragma once

#include "core/chat/ChatLine.h"

#include <QObject>
#include <QString>

#include <functional>

class ChatView;
class Clock;

// Writes the chat: timestamped bot lines, the verdict on a correct answer, the
// player's echoed lines and the question block, each with its blank-line rules
// and colouring. Every chat line is formatted here.
class ChatWriter : public QObject
{
    Q_OBJECT

public:
    static constexpr int BotNameLength = 11;
    static constexpr int PlayerTagLength = 2;
    static constexpr int DefaultBotColour = 255;
    static constexpr int DefaultPlayerColour = 684799;

    ChatWriter(ChatView& view, const Clock& clock, QObject* parent = nullptr);

    // Colours as 0x00BBGGRR integers; read at each line written.
    int botColour() const { return m_botColour; }
    int playerColour() const { return m_playerColour; }
    void setBotColour(int colour) { m_botColour = colour; }
    void setPlayerColour(int colour) { m_playerColour = colour; }

    // Each of the three guards its whole body: a failure ends it silently, the steps
    // before stand. sayBotVerdict tells whether it ran to its end.
    void sayBotLine(const QString& text, bool spaced);
    bool sayBotVerdict(const QString& text);
    void sayPlayerLine(const QString& text);
    // The question: a blank line unless the last one is blank, the bot's header,
    // then the word between two rulers. Not guarded: the question guards itself.
    void writeQuestionBlock(const QString& header, const QString& wordLine);
    void followEnd();
    // Calls shown once what has been written is first on screen.
    void callWhenShown(std::function<void()> shown);

    // "[hh:nn:ss]" of the local time now.
    QString timestamp() const;
    ChatLine botLine(const QString& text) const;
    ChatLine playerLine(const QString& text) const;

Q_SIGNALS:
    // A writer that answers the player empties the input line.
    void inputConsumed();

private:
    void writeBlankUnlessLastIsBlank();

    ChatView& m_view;
    const Clock& m_clock;
    int m_botColour = DefaultBotColour;
    int m_playerColour = DefaultPlayerColour;
};
