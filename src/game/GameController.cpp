/*
 * Runs the game from the player's lines and two timers. scheduleNextQuestion arms the delay,
 * askQuestion takes a word from the queue and arms the answer timeout, and submitLine sorts each
 * typed line into command, answer or plain talk. acceptAnswer scores the word and closes the
 * question; any other talk during a running game ends the streak. All of them share m_session,
 * whose questionStart and pauseCarryOver together give the answer time without the pauses.
 */
#include "game/GameController.h"

#include "console/ChatWriter.h"
#include "console/Transcript.h"
#include "dictionary/DictionaryController.h"
#include "dictionary/DictionaryEntry.h"
#include "game/SecondsText.h"
#include "toolkit/Clock.h"
#include "toolkit/Colour.h"
#include "toolkit/HandlerGuard.h"
#include "toolkit/RandomSource.h"
#include "toolkit/TextRules.h"
#include "toolkit/WholeNumber.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <limits>

namespace {
const QString CommandStart = QStringLiteral("!поехали");
const QString CommandQuit = QStringLiteral("!выход");
const QString CommandPause = QStringLiteral("!пауза");
const QString CommandResume = QStringLiteral("!продолжим");
const QString CommandTop = QStringLiteral("!топ");
const QString Ruler = QString(20, u' ') + QString(70, u'-');

// Limits a computed delay to the timer's unsigned 32 bits: a negative one becomes 0 instead of
// wrapping to a huge wait.
quint32 toInterval(qint64 milliseconds)
{
    return quint32(std::clamp<qint64>(milliseconds, 0, std::numeric_limits<quint32>::max()));
}

// Answer times are handled as int, so a very long one stops at the largest int.
int toTime(qint64 milliseconds)
{
    return int(std::clamp<qint64>(milliseconds, 0, std::numeric_limits<int>::max()));
}
} // namespace

GameController::GameController(ChatWriter& chat, QLineEdit& inputLine, GameFields fields,
    DictionaryController& dictionary, const Clock& clock, RandomSource& random, QObject* parent)
    : QObject(parent)
    , m_chat(chat)
    , m_input(inputLine)
    , m_fields(fields)
    , m_dictionary(dictionary)
    , m_clock(clock)
    , m_random(random)
    , m_questionDelayTimer(2000)
    , m_answerTimeoutTimer(20000)
{
    // acceptAnswer schedules nothing itself; the chat writer is given this callback for that. It
    // captures this, so it may run only while the controller lives.
    m_chat.setScheduleNextQuestion([this] { scheduleNextQuestion(); });
}

void GameController::say(const QString& text) const
{
    m_chat.sayBotLine(text, false);
}

void GameController::playCue(int slot) const
{
    if (m_playCue)
        m_playCue(slot);
}

// The order of the tests matters. Commands come before the answer, so a dictionary word spelled
// like a command acts as the command; the answer comes before the "?" and "!" tests, so a word
// beginning with either can still be answered.
void GameController::submitLine()
{
    const QString typed = m_input.text();
    const QString trimmed = TextRules::trim(typed);
    if (trimmed.isEmpty())
        return;
    const QString line = TextRules::upper(trimmed);
    const GameState state = m_session.state();

    if (line == TextRules::upper(CommandStart)) {
        if (state == GameState::NotStarted) {
            start();
        } else {
            say(QStringLiteral("Игра и без того уже вовсю идет!"));
            m_input.clear();
        }
        return;
    }
    if (line == TextRules::upper(CommandQuit)) {
        if (m_closeWindow)
            m_closeWindow();
        return;
    }
    if (line == TextRules::upper(CommandPause)) {
        if (state == GameState::Running) {
            pause();
            return;
        }
        say(state == GameState::Paused
                ? QStringLiteral("Игра и без того на паузе!")
                : QStringLiteral("Игра еще даже не начиналась, чтобы ее ставить на паузу!"));
        m_input.clear();
        return;
    }
    // While the game runs this command is not taken here; it falls through to the "!" test and is
    // reported as invalid.
    if (line == TextRules::upper(CommandResume) && state != GameState::Running) {
        if (state == GameState::Paused) {
            resume();
        } else {
            say(QStringLiteral(
                "Интересно, а кто начинал игру и ставил ее на паузу, чтобы потом продолжать?"));
            m_input.clear();
        }
        return;
    }
    if (line == TextRules::upper(CommandTop)) {
        listRecords();
        m_input.clear();
        return;
    }
    // Both sides are upper-cased, so case never decides an answer.
    if (m_session.hasOpenQuestion() && line == TextRules::upper(m_session.currentWord)
        && state != GameState::NotStarted) {
        if (state == GameState::Running) {
            acceptAnswer();
        } else {
            say(QStringLiteral("Игра отдыхает на паузе, фиг вам ответ будет зачтен ;)"));
            m_input.clear();
        }
        return;
    }
    const QString first = TextRules::upper(trimmed.left(1));
    if (first == QStringLiteral("?")) {
        help();
        m_input.clear();
        return;
    }
    if (first == QStringLiteral("!")) {
        m_chat.sayBotLine(QStringLiteral("Неверная команда"), true);
        m_input.clear();
        return;
    }
    // The line is shown as typed, untrimmed. In a running game it counts as a miss even between
    // two questions.
    m_chat.sayPlayerLine(typed);
    if (state == GameState::Running)
        breakStreak();
}

void GameController::start()
{
    say(QStringLiteral("Игра началась!"));
    // Comes before started is set: a delay field that is no whole number throws here, and the game
    // stays not started.
    scheduleNextQuestion();
    m_input.clear();
    m_session.started = true;
    m_session.paused = false;
}

void GameController::pause()
{
    m_session.paused = true;
    m_answerTimeoutTimer.disarm();
    m_questionDelayTimer.disarm();
    m_session.lastMoment = m_clock.monotonicMs();
    // Banks the time used so far. A question asked at 1000 and paused at 4000 adds 3000; resumed
    // at 10000 and answered at 12000, it took 2000 + 3000 = 5000 ms.
    m_session.pauseCarryOver += m_session.lastMoment - m_session.questionStart;
    say(QStringLiteral("Игра приостановлена!"));
    m_input.clear();
}

void GameController::resume()
{
    m_session.paused = false;
    // The answer timeout begins again in full, not with what was left at the pause.
    m_answerTimeoutTimer.setInterval(timeoutMilliseconds());
    m_answerTimeoutTimer.arm();
    say(QStringLiteral("Игра возобновлена!"));
    m_session.questionStart = m_clock.monotonicMs();
    // With a question still open, a new delay would bring the next word over it.
    if (!m_session.hasOpenQuestion())
        m_questionDelayTimer.arm();
    m_input.clear();
}

void GameController::help()
{
    const QString indent(10, u' ');
    say(indent + QStringLiteral("Доступные команды:"));
    say(indent + QStringLiteral("\"!поехали\"      - начинает игру"));
    say(indent + QStringLiteral("\"!выход\"         - закрывает программу"));
    say(indent + QStringLiteral("\"!пауза\"          - приостанавливает игру"));
    say(indent + QStringLiteral("\"!продолжим\"    - возобновляет игру"));
    say(indent + QStringLiteral("\"!топ\"    - лучшие результаты"));
}

quint32 GameController::timeoutMilliseconds() const
{
    // Multiplied in 64 bits, as a large number of seconds times 1000 does not fit an int. Text
    // that is no whole number throws.
    return toInterval(qint64(WholeNumber::convert(m_fields.timeout.text())) * 1000);
}

void GameController::acceptAnswer()
{
    // The answer moment comes first, before any sound or write.
    m_session.lastMoment = m_clock.monotonicMs();
    playCue(1);
    const int elapsed = toTime(m_session.lastMoment - m_session.questionStart + m_session.pauseCarryOver);
    const int length = int(m_session.currentWord.size());
    // Words longer than the table has slots for take part in no record check.
    if (RecordTable::hasSlot(length) && elapsed < m_records.recordFor(length)) {
        // Only a strictly shorter time gets here; equalling the record changes nothing.
        say(QStringLiteral("Установлен новый рекорд скорости для слова из %1 букв!").arg(length));
        playCue(3);
        m_records.setRecord(length, elapsed);
    }
    m_session.pauseCarryOver = 0;
    // Raised before the points are counted, so this answer is part of its own bonus: a word of 5
    // letters that brings the streak to 3 earns 8 points.
    m_session.streak += 1;
    m_session.sessionPoints += length + m_session.streak;
    m_session.totalPoints += length + m_session.streak;
    m_answerTimeoutTimer.disarm();
    m_chat.sayBotVerdict(
        SecondsText::format(elapsed) + QStringLiteral(" секунды - от вас получен верный ответ"));
    if (!m_session.explanation.isEmpty())
        say(QStringLiteral("Перевод (пояснение): ") + m_session.explanation);
    say(QStringLiteral("Общие очки: %1;  Очки за сеанс: %2;  Цепочка: %3")
            .arg(m_session.totalPoints)
            .arg(m_session.sessionPoints)
            .arg(m_session.streak));
    // Closes the question. A submitted line is never empty after trimming, so it cannot match the
    // cleared word, and the same answer does not score twice.
    m_session.currentWord.clear();
    m_input.clear();
}

void GameController::breakStreak()
{
    // A streak of one ends without a message, but the sound plays and the count is reset in any
    // case.
    if (m_session.streak >= 2)
        say(QStringLiteral("Цепочка безошибочных ответов прервана!"));
    playCue(2);
    m_session.streak = 0;
}

void GameController::listRecords()
{
    // Lengths count from 1, and the last slot is included.
    for (int length = 1; length <= RecordTable::Slots; ++length) {
        const int record = m_records.recordFor(length);
        if (record == RecordTable::NoRecord)
            continue;
        say(QStringLiteral("Рекорд слова длиной %1 букв - ").arg(length) + SecondsText::format(record)
            + QStringLiteral(" секунды"));
    }
}

void GameController::askQuestion()
{
    runSilently([this] {
        m_session.explanation.clear();
        WordQueue& queue = m_dictionary.wordQueue();
        // The draw is used directly as an index, so it has to be below the count.
        const qsizetype position = qsizetype(m_random.draw(quint32(queue.count())));
        const DictionaryEntry entry = DictionaryEntry::split(queue.at(position));
        m_session.explanation = entry.explanation;
        m_session.currentWord = entry.word;
        // A word leaves the queue when it is asked, so no entry returns before the queue is
        // refilled.
        queue.removeAt(position);
        // Refilled as soon as the last entry is taken, so the next draw has a queue to choose
        // from. The reload message thus stands above the question; entry is a copy of its own and
        // is not affected.
        if (queue.isEmpty())
            m_dictionary.refillWordQueue();
        writeQuestionBlock(position, entry.word);
        m_chat.transcript().followEnd();
        // Read after the block is written, so the time spent writing is not charged to the player.
        m_session.questionStart = m_clock.monotonicMs();
        // Drops time banked by a pause between questions, which belongs to no answer.
        m_session.pauseCarryOver = 0;
        m_questionDelayTimer.disarm();
        m_answerTimeoutTimer.setInterval(timeoutMilliseconds());
        m_answerTimeoutTimer.arm();
    });
}

void GameController::writeQuestionBlock(qsizetype position, const QString& word)
{
    Transcript& transcript = m_chat.transcript();
    // Sets the block off with one blank line, unless the transcript already ends in one.
    if (!transcript.lastLine().isEmpty())
        transcript.appendLine(QString());
    transcript.appendLine(m_chat.timestamp() + QStringLiteral(" <Lexiquester> Слово № ")
        + QString::number(position) + QStringLiteral(" из ") + QString::number(m_dictionary.dictionarySize())
        + QStringLiteral(".     (Букв: ") + QString::number(word.size()) + u')');
    transcript.colourHeader(ChatWriter::BotNameLength, Colour::toQColor(m_chat.botColour()));
    transcript.resetStyle();
    QString wordLine = QString(30, u' ') + word;
    // Changes only what is shown. With the box checked the word appears as the dictionary spells
    // it, not upper-cased.
    if (!m_fields.capitals.isChecked())
        wordLine = TextRules::lower(wordLine);
    for (const QString& line : { QString(), Ruler, QString(), wordLine, QString(), Ruler, QString() })
        transcript.appendLine(line);
}

void GameController::scheduleNextQuestion()
{
    const int to = WholeNumber::convert(m_fields.delayTo.text());
    const qint64 range = qint64(to - 1) * 1000;
    // With 1 and 5 in the fields the draw is given 4000 and its result is added to 1000 ms. An
    // upper value of 1 or less draws nothing and leaves the lower value alone as the delay.
    const quint32 random = range > 0 ? m_random.draw(quint32(std::min<qint64>(range, 0xffffffffLL))) : 0;
    const int from = WholeNumber::convert(m_fields.delayFrom.text());
    m_questionDelayTimer.setInterval(toInterval(qint64(from) * 1000 + random));
    m_questionDelayTimer.arm();
}
