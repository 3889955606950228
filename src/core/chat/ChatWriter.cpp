/*
 * Formats chat lines and hands them to the view, which keeps the history. botLine and playerLine
 * build a line with its header colouring, and the say methods append it and follow the end.
 * Emptying the input line is left to whoever listens to inputConsumed.
 */
#include "core/chat/ChatWriter.h"

#include "core/chat/ChatView.h"
#include "core/platform/Clock.h"
#include "core/platform/HandlerGuard.h"

namespace {
const QString Ruler = QString(20, u' ') + QString(70, u'-');
}

ChatWriter::ChatWriter(ChatView& view, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_clock(clock)
{
}

QString ChatWriter::timestamp() const
{
    const QTime now = m_clock.timeOfDay();
    // Pads to two digits, so the timestamp is always ten characters and the name starts at
    // character 12, as ChatLine requires: 9:05:03 becomes [09:05:03].
    const auto twoDigits = [](int value) { return QString::number(value).rightJustified(2, u'0'); };
    return u'[' + twoDigits(now.hour()) + u':' + twoDigits(now.minute()) + u':' + twoDigits(now.second())
        + u']';
}

ChatLine ChatWriter::botLine(const QString& text) const
{
    return { timestamp() + u" <Lexiquester> " + text, BotNameLength, m_botColour };
}

ChatLine ChatWriter::playerLine(const QString& text) const
{
    return { timestamp() + u" <Вы> " + text, PlayerTagLength, m_playerColour };
}

void ChatWriter::writeBlankUnlessLastIsBlank()
{
    if (!m_view.lastLine().isEmpty())
        m_view.appendLine({});
}

void ChatWriter::sayBotLine(const QString& text, bool spaced)
{
    runSilently([&] {
        if (spaced)
            writeBlankUnlessLastIsBlank();
        m_view.appendLine(botLine(text));
        if (spaced)
            writeBlankUnlessLastIsBlank();
        m_view.followEnd();
    });
}

bool ChatWriter::sayBotVerdict(const QString& text)
{
    // Set only after the last step, so false means that some step failed, though the line may
    // already be written.
    bool done = false;
    runSilently([&] {
        writeBlankUnlessLastIsBlank();
        m_view.appendLine(botLine(text));
        m_view.followEnd();
        Q_EMIT inputConsumed();
        done = true;
    });
    return done;
}

void ChatWriter::sayPlayerLine(const QString& text)
{
    runSilently([&] {
        m_view.appendLine(playerLine(text));
        m_view.followEnd();
        Q_EMIT inputConsumed();
    });
}

void ChatWriter::writeQuestionBlock(const QString& header, const QString& wordLine)
{
    // The whole block is handed to the view at once.
    QList<ChatLine> block;
    // After a line with text the block has nine lines, after a blank one eight; it ends with a
    // blank line either way.
    if (!m_view.lastLine().isEmpty())
        block.append(ChatLine {});
    block.append(botLine(header));
    for (const QString& line : { QString(), Ruler, QString(), wordLine, QString(), Ruler, QString() })
        block.append(ChatLine { line });
    m_view.appendLines(block);
}

// Needed after writeQuestionBlock, which does not scroll by itself.
void ChatWriter::followEnd()
{
    m_view.followEnd();
}

void ChatWriter::callWhenShown(std::function<void()> shown)
{
    m_view.callWhenShown(std::move(shown));
}
