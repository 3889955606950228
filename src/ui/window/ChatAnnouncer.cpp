#include "ui/window/ChatAnnouncer.h"

#include "core/chat/ChatWriter.h"

#include <QAccessible>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "ui/window/DescriptionEvent.h"

namespace {

// Sets the description without the change event Qt would send: the screen reader hears only
// what is announced, and reads the description when it asks for it.
void setDescriptionQuietly(QWidget& widget, const QString& text)
{
    if (widget.accessibleDescription() == text)
        return;
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler([](QAccessibleEvent*) {});
    widget.setAccessibleDescription(text);
    QAccessible::installUpdateHandler(previous);
}

// The game's own lines, as they are written: what each is, for the order in which it is heard.
const QString QuestionPrefix = QStringLiteral("Слово № ");
const QString VerdictSuffix = QStringLiteral(" секунды - от вас получен верный ответ");
const QString RecordPrefix = QStringLiteral("Установлен новый рекорд");
const QString Started = QStringLiteral("Игра началась!");

} // namespace

ChatAnnouncer::Detail ChatAnnouncer::platformDetail()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    return Detail::Full;
#else
    return Detail::Short;
#endif
}

ChatAnnouncer::ChatAnnouncer(ChatView& transcript, QWidget& inputLine, std::function<QString()> openWord,
    QObject* parent, Detail detail)
    : QObject(parent)
    , m_transcript(transcript)
    , m_inputLine(inputLine)
    , m_openWord(std::move(openWord))
    , m_detail(detail)
{
}

void ChatAnnouncer::appendLine(const ChatLine& line)
{
    m_transcript.appendLine(line);
    take(line);
    Q_EMIT lineWritten();
}

void ChatAnnouncer::appendLines(const QList<ChatLine>& lines)
{
    m_transcript.appendLines(lines);
    for (const ChatLine& line : lines)
        take(line);
    Q_EMIT lineWritten();
}

QString ChatAnnouncer::spokenText(const ChatLine& line)
{
    // "[hh:nn:ss] <Lexiquester> " before the body of a bot line.
    constexpr qsizetype BotHeader = 10 + 2 + ChatWriter::BotNameLength + 2;
    QString text;
    if (!line.hasHeader())
        text = line.text;
    else if (line.nameLength == ChatWriter::BotNameLength)
        text = line.text.mid(BotHeader);
    text = text.simplified();
    // A ruler, or nothing at all, says nothing.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        return QString();
    return text;
}

void ChatAnnouncer::announce(const QString& text)
{
    add(Kind::Other, text);
}

void ChatAnnouncer::announceWrongLine()
{
    add(Kind::Wrong, QStringLiteral("Неверно"));
}

void ChatAnnouncer::lineSubmitted()
{
    m_submitted = true;
    rest();
}

QString ChatAnnouncer::restingText() const
{
    return m_inputLine.accessibleDescription();
}

void ChatAnnouncer::take(const ChatLine& line)
{
    const QString text = spokenText(line);
    if (text.isEmpty())
        return;
    if (!m_submitted) {
        // The welcome, and whatever else comes before the first line is sent, is not announced: the
        // screen reader may not follow the focus yet, and drops what it is told meanwhile. It is the
        // input line's description at once, which the reader says with the field when it comes to it.
        QString sentence = text;
        if (sentence.back().isLetterOrNumber() || sentence.back() == u')' || sentence.back() == u'"')
            sentence += u'.';
        m_welcome = m_welcome.isEmpty() ? sentence : m_welcome + u' ' + sentence;
        rest();
        return;
    }
    Kind kind = Kind::Other;
    if (!line.hasHeader())
        kind = Kind::Word; // the only plain line with letters: the question's word
    else if (text.startsWith(QuestionPrefix))
        kind = Kind::QuestionHeader;
    else if (text.endsWith(VerdictSuffix))
        kind = Kind::Verdict;
    else if (text.startsWith(RecordPrefix))
        kind = Kind::Record;
    add(kind, text);
}

void ChatAnnouncer::add(Kind kind, const QString& text)
{
    if (text.isEmpty())
        return;
    if (m_pending.isEmpty())
        QTimer::singleShot(0, this, &ChatAnnouncer::flush);
    m_pending.append({ kind, text });
}

QString ChatAnnouncer::compose(Detail detail) const
{
    const bool verdict = std::any_of(m_pending.begin(), m_pending.end(),
        [](const Spoken& spoken) { return spoken.kind == Kind::Verdict; });
    const bool record = std::any_of(
        m_pending.begin(), m_pending.end(), [](const Spoken& spoken) { return spoken.kind == Kind::Record; });
    // What is heard first: a wrong line's "Неверно", the word, the verdict, the record; then the
    // rest in the chat's order, and last the question's number and letter count.
    QStringList sentences;
    for (const Kind kind :
        { Kind::Wrong, Kind::Word, Kind::Verdict, Kind::Record, Kind::Other, Kind::QuestionHeader }) {
        for (const Spoken& spoken : m_pending) {
            if (spoken.kind != kind)
                continue;
            QString text = spoken.text;
            if (detail == Detail::Short) {
                // What fits before the next question, which may come a second after a verdict, behind
                // the screen reader's own echo of the Enter key: "верно", or "рекорд" for a record.
                // The whole verdict waits in the description.
                if (kind == Kind::QuestionHeader || kind == Kind::Record || (kind == Kind::Other && verdict))
                    continue;
                if (kind == Kind::Verdict)
                    text = record ? QStringLiteral("рекорд") : QStringLiteral("верно");
                // The first question may come a second after the start, behind the Enter's echo.
                else if (kind == Kind::Other && text == Started)
                    text = QStringLiteral("Поехали");
            }
            // Each line ends as a sentence so it is read as one.
            if (text.back().isLetterOrNumber() || text.back() == u')' || text.back() == u'"')
                text += u'.';
            sentences.append(text);
        }
    }
    return sentences.join(u' ');
}

void ChatAnnouncer::flush()
{
    if (m_pending.isEmpty())
        return;
    const QString text = compose(m_detail);
    const bool question = std::any_of(
        m_pending.begin(), m_pending.end(), [](const Spoken& spoken) { return spoken.kind == Kind::Word; });
    const bool verdict = std::any_of(m_pending.begin(), m_pending.end(),
        [](const Spoken& spoken) { return spoken.kind == Kind::Verdict; });
    // The verdict whole (time, record, points) stays to be read again until the next question.
    if (verdict)
        m_lastVerdict = compose(Detail::Full);
    else if (question)
        m_lastVerdict.clear();
    m_pending.clear();
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt's own announcement, which its bridges hand to the screen reader as such; assertive, so
    // that it cuts short whatever is still being said.
    QAccessibleAnnouncementEvent event(&m_inputLine, text);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
    QAccessible::updateAccessibility(&event);
#else
    // The description's change event, with the text, sent as AT-SPI defines it; Qt's own event
    // for it is held back, so that no Qt speaks it a second time, whether or not its bridge
    // sends the text.
    m_alternate = !m_alternate;
    const QString told = m_alternate ? text : text + u' ';
    setDescriptionQuietly(m_inputLine, told);
    if (QAccessible::isActive())
        DescriptionEvent::send(m_inputLine, told);
#endif
    rest();
    Q_EMIT announced(text);
}

void ChatAnnouncer::rest()
{
    if (!m_submitted) {
        setDescriptionQuietly(m_inputLine, m_welcome);
        return;
    }
    const QString word = m_openWord ? m_openWord() : QString();
    setDescriptionQuietly(m_inputLine, word.isEmpty() ? m_lastVerdict : word);
}
