/*
 * Writes chat lines to the transcript, each in the same order: append the text, colour its header,
 * reset the style, follow the end. The colours are converted at each line, so a change affects
 * later lines only. The verdict and the player's line also empty the input line.
 */
#include "console/ChatWriter.h"

#include "console/Transcript.h"
#include "toolkit/Clock.h"
#include "toolkit/Colour.h"
#include "toolkit/HandlerGuard.h"

#include <QLineEdit>

ChatWriter::ChatWriter(Transcript& transcript, QLineEdit& inputLine, const Clock& clock)
    : m_transcript(transcript)
    , m_inputLine(inputLine)
    , m_clock(clock)
{
}

QString ChatWriter::timestamp() const
{
    return u'[' + m_clock.timeOfDay().toString(QStringLiteral("hh:mm:ss")) + u']';
}

void ChatWriter::sayBotLine(const QString& text, bool spaced)
{
    runSilently([&] {
        // Adds a blank line only when the last one has text, so that spaced lines do not pile up
        // blanks.
        if (spaced && !m_transcript.lastLine().isEmpty())
            m_transcript.appendLine(QString());
        m_transcript.appendLine(timestamp() + u" <Lexiquester> " + text);
        m_transcript.colourHeader(BotNameLength, Colour::toQColor(m_botColour));
        if (spaced && !m_transcript.lastLine().isEmpty())
            m_transcript.appendLine(QString());
        m_transcript.resetStyle();
        m_transcript.followEnd();
    });
}

void ChatWriter::sayBotVerdict(const QString& text)
{
    runSilently([&] {
        if (!m_transcript.lastLine().isEmpty())
            m_transcript.appendLine(QString());
        m_transcript.appendLine(timestamp() + u" <Lexiquester> " + text);
        m_transcript.colourHeader(BotNameLength, Colour::toQColor(m_botColour));
        m_transcript.resetStyle();
        m_transcript.followEnd();
        m_inputLine.clear();
        // Comes last, so a failure in an earlier step leaves no question scheduled. The test
        // allows for no callback being set, as calling an empty std::function throws.
        if (m_scheduleNextQuestion)
            m_scheduleNextQuestion();
    });
}

void ChatWriter::sayPlayerLine(const QString& text)
{
    runSilently([&] {
        m_transcript.appendLine(timestamp() + u" <Вы> " + text);
        m_transcript.colourHeader(PlayerTagLength, Colour::toQColor(m_playerColour));
        m_transcript.resetStyle();
        m_transcript.followEnd();
        m_inputLine.clear();
    });
}
