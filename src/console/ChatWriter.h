#pragma once

#include <QColor>
#include <QString>

#include <functional>

class Clock;
class QLineEdit;
class Transcript;

// Writes the chat: timestamped bot lines, the verdict on a correct answer and the
// player's echoed lines, each with its blank-line rules and colouring.
class ChatWriter
{
public:
    static constexpr int BotNameLength = 11;
    static constexpr int PlayerTagLength = 2;
    static constexpr int DefaultBotColour = 255;
    static constexpr int DefaultPlayerColour = 684799;

    ChatWriter(Transcript& transcript, QLineEdit& inputLine, const Clock& clock);

    Transcript& transcript() { return m_transcript; }

    // Colours as 0x00BBGGRR integers; read at each line written.
    int botColour() const { return m_botColour; }
    int playerColour() const { return m_playerColour; }
    void setBotColour(int colour) { m_botColour = colour; }
    void setPlayerColour(int colour) { m_playerColour = colour; }

    // The last step of the verdict: arms the delay before the next question.
    void setScheduleNextQuestion(std::function<void()> schedule)
    {
        m_scheduleNextQuestion = std::move(schedule);
    }

    // Each of the three guards its whole body: a failure ends it silently.
    void sayBotLine(const QString& text, bool spaced);
    void sayBotVerdict(const QString& text);
    void sayPlayerLine(const QString& text);

    // "[hh:nn:ss]" of the local time now.
    QString timestamp() const;

private:
    Transcript& m_transcript;
    QLineEdit& m_inputLine;
    const Clock& m_clock;
    int m_botColour = DefaultBotColour;
    int m_playerColour = DefaultPlayerColour;
    std::function<void()> m_scheduleNextQuestion;
};
