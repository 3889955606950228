/*
 * Runs a word-typing quiz: a submitted line is taken as a command, an answer or plain chat, and
 * the replies go to the chat. After the start command scheduleNextQuestion arms a delay,
 * askQuestion draws a word from the dictionary's queue and arms the answer time-out, and
 * acceptAnswer scores the word and arms the next delay. The session carries the word, points,
 * flags and question clock between these steps, while m_replaced keeps a timed-out question for an
 * Enter key that is handled late. Pausing disarms both timers, so resuming has to arm them again.
 */
#include "core/game/GameController.h"

#include "core/chat/ChatWriter.h"
#include "core/dictionary/DictionaryController.h"
#include "core/dictionary/DictionaryEntry.h"
#include "core/game/SecondsText.h"
#include "core/platform/CheckOption.h"
#include "core/platform/Clock.h"
#include "core/platform/HandlerGuard.h"
#include "core/platform/RandomSource.h"
#include "core/platform/TextField.h"
#include "core/platform/TimerFactory.h"
#include "core/text/TextRules.h"
#include "core/text/WholeNumber.h"

#include <QPointer>

#include <limits>

namespace {
const QString CommandStart = QStringLiteral("!поехали");
const QString CommandQuit = QStringLiteral("!выход");
const QString CommandPause = QStringLiteral("!пауза");
const QString CommandResume = QStringLiteral("!продолжим");
const QString CommandTop = QStringLiteral("!топ");

// Fits a duration into the timer's unsigned 32-bit range. A negative one becomes 0 instead of
// wrapping to a huge value, and 5,000,000,000 ms becomes 4,294,967,295.
quint32 toInterval(qint64 milliseconds)
{
    return quint32(std::clamp<qint64>(milliseconds, 0, std::numeric_limits<quint32>::max()));
}

// A total kept for years stops at the largest number the settings file holds
// instead of turning negative.
int addPoints(int total, qint64 points)
{
    // The sum is made in 64 bits, so it cannot overflow before the clamp: 2,147,483,640 plus 10
    // gives 2,147,483,647.
    return int(std::clamp<qint64>(
        qint64(total) + points, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

// The intervals of 2000 and 20000 ms given here are only initial: scheduleNextQuestion and
// armAnswerTimeout set them from the fields before they arm the timers.
GameController::GameController(ChatWriter& chat, GameFields fields, DictionaryController& dictionary,
    const Clock& clock, RandomSource& random, TimerFactory& timers, QObject* parent)
    : QObject(parent)
    , m_chat(chat)
    , m_fields(fields)
    , m_dictionary(dictionary)
    , m_clock(clock)
    , m_random(random)
    , m_questionDelayTimer(2000, timers.createEngine(this))
    , m_answerTimeoutTimer(20000, timers.createEngine(this))
{
}

void GameController::say(const QString& text) const
{
    m_chat.sayBotLine(text, false);
}

void GameController::playCue(Cue cue)
{
    Q_EMIT cueRequested(int(cue));
}

// Tests run from the most specific to the least: commands, the replaced question's word, the
// current word, the help and command prefixes, then chat. Both sides of a comparison are put in
// upper case, so case does not matter. A line that is empty after trimming does nothing.
void GameController::submitLine(const QString& typed, std::optional<qint64> enterMoment)
{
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
            Q_EMIT inputConsumed();
        }
        return;
    }
    if (line == TextRules::upper(CommandQuit)) {
        Q_EMIT quitRequested();
        return;
    }
    if (line == TextRules::upper(CommandPause)) {
        if (state == GameState::Running) {
            pause(enterMoment);
            return;
        }
        say(state == GameState::Paused
                ? QStringLiteral("Игра и без того на паузе!")
                : QStringLiteral("Игра еще даже не начиналась, чтобы ее ставить на паузу!"));
        Q_EMIT inputConsumed();
        return;
    }
    // While the game is running this command falls through and ends at the "!" test below, which
    // reports it as a wrong command.
    if (line == TextRules::upper(CommandResume) && state != GameState::Running) {
        if (state == GameState::Paused) {
            resume(enterMoment);
        } else {
            say(QStringLiteral(
                "Интересно, а кто начинал игру и ставил ее на паузу, чтобы потом продолжать?"));
            Q_EMIT inputConsumed();
        }
        return;
    }
    if (line == TextRules::upper(CommandTop)) {
        listRecords();
        Q_EMIT inputConsumed();
        return;
    }
    // acceptAnswer works on the session's question only, so the replaced word, explanation and
    // clock are put back there first. The newer question is given up; its word has already left
    // the queue. This test comes before the current word's, or the late answer would count as a
    // wrong line and break the streak.
    if (state == GameState::Running && answersReplacedQuestion(line, enterMoment)) {
        const ReplacedQuestion replaced = *std::exchange(m_replaced, std::nullopt);
        m_session.currentWord = replaced.word;
        m_session.explanation = replaced.explanation;
        m_session.questionClock = replaced.clock;
        acceptAnswer(enterMoment);
        return;
    }
    if (m_session.hasOpenQuestion() && line == TextRules::upper(m_session.currentWord)
        && state != GameState::NotStarted) {
        if (state == GameState::Running) {
            acceptAnswer(enterMoment);
        } else {
            say(QStringLiteral("Игра отдыхает на паузе, фиг вам ответ будет зачтен ;)"));
            Q_EMIT inputConsumed();
        }
        return;
    }
    const QString first = TextRules::upper(trimmed.left(1));
    if (first == QStringLiteral("?")) {
        help();
        Q_EMIT inputConsumed();
        return;
    }
    if (first == QStringLiteral("!")) {
        m_chat.sayBotLine(QStringLiteral("Неверная команда"), true);
        Q_EMIT inputConsumed();
        return;
    }
    // The line is shown as typed, not trimmed or in upper case. The running state alone decides
    // about the streak, so a line sent between two questions breaks it too.
    m_chat.sayPlayerLine(typed);
    if (state == GameState::Running)
        breakStreak();
}

void GameController::restoreStored(int totalPoints, const RecordTable& records)
{
    m_session.totalPoints = totalPoints;
    m_records = records;
}

// The total points and the records stay. The timers and the open question are not touched here.
void GameController::resetSession()
{
    m_session.started = false;
    m_session.paused = false;
    m_session.sessionPoints = 0;
    m_session.streak = 0;
}

// Needs a known key moment at which the old question was still open. For example, Enter goes down
// just before the time-out, but the line is handled after askQuestion has put up a new word. When
// both questions have the same word, the current one takes the answer.
bool GameController::answersReplacedQuestion(const QString& line, std::optional<qint64> enterMoment) const
{
    return m_replaced && enterMoment && m_replaced->clock.wasOpenAt(*enterMoment)
        && line == TextRules::upper(m_replaced->word) && line != TextRules::upper(m_session.currentWord);
}

void GameController::armAnswerTimeout(quint32 interval)
{
    // Worked out before the timer is changed, since the next two calls overwrite what it compares.
    // It is false only when the timer is already armed with the same interval: 20000 over an armed
    // 20000 is not fresh, 30000 is.
    const bool freshCount = !m_answerTimeoutTimer.isArmed() || m_answerTimeoutTimer.interval() != interval;
    m_answerTimeoutTimer.setInterval(interval);
    m_answerTimeoutTimer.arm();
    m_session.questionClock.armTimeout(interval, freshCount, m_clock.monotonicMs());
}

// The flags are set last, so an exception from the steps before leaves them as they were.
void GameController::start()
{
    say(QStringLiteral("Игра началась!"));
    scheduleNextQuestion();
    Q_EMIT inputConsumed();
    m_session.started = true;
    m_session.paused = false;
}

void GameController::pause(std::optional<qint64> enterMoment)
{
    m_session.paused = true;
    // A question replaced before the pause can no longer be answered after it.
    m_replaced.reset();
    m_answerTimeoutTimer.disarm();
    m_questionDelayTimer.disarm();
    m_session.questionClock.pause(enterMoment, m_clock.monotonicMs());
    say(QStringLiteral("Игра приостановлена!"));
    Q_EMIT inputConsumed();
}

void GameController::resume(std::optional<qint64> enterMoment)
{
    m_session.paused = false;
    // The interval is the field's full time-out, not what was left at the pause.
    armAnswerTimeout(timeoutMilliseconds());
    say(QStringLiteral("Игра возобновлена!"));
    m_session.questionClock.resume(enterMoment, m_clock.monotonicMs());
    // Without an open question the game was waiting for the next one, so that delay is armed again
    // with the interval it last had.
    if (!m_session.hasOpenQuestion())
        m_questionDelayTimer.arm();
    Q_EMIT inputConsumed();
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
    // Widened to 64 bits before the multiplication, so a large number of seconds cannot overflow;
    // toInterval then limits it.
    return toInterval(qint64(WholeNumber::convert(m_fields.timeout.text())) * 1000);
}

void GameController::acceptAnswer(std::optional<qint64> enterMoment)
{
    // The answer moment comes first, before any sound or write: the moment the Enter
    // key went down, unless that lies before the question's start (a key typed ahead
    // of its question, which a busy program handled late).
    const QuestionClock::Answer answer = m_session.questionClock.answer(enterMoment, m_clock.monotonicMs());
    m_replaced.reset();
    playCue(Cue::Correct);
    const int elapsed = answer.elapsed;
    const int length = int(m_session.currentWord.size());
    // Words longer than the table has slots for take part in no record check, and a word
    // typed before its question was on screen sets no record.
    if (answer.mayRecord && RecordTable::hasSlot(length) && elapsed < m_records.recordFor(length)) {
        say(QStringLiteral("Установлен новый рекорд скорости для слова из %1 букв!").arg(length));
        playCue(Cue::Record);
        m_records.setRecord(length, elapsed);
    }
    // The streak grows before the points are added, so this answer counts in its own bonus: a
    // 6-letter word after two right answers makes the streak 3 and earns 6 + 3 = 9 points.
    m_session.streak = addPoints(m_session.streak, 1);
    m_session.sessionPoints = addPoints(m_session.sessionPoints, qint64(length) + m_session.streak);
    m_session.totalPoints = addPoints(m_session.totalPoints, qint64(length) + m_session.streak);
    m_answerTimeoutTimer.disarm();
    m_session.questionClock.stopTimeout();
    // The verdict's last step arms the delay before the next question; a failure
    // there ends the verdict silently.
    if (m_chat.sayBotVerdict(
            SecondsText::format(elapsed) + QStringLiteral(" секунды - от вас получен верный ответ")))
        runSilently([this] { scheduleNextQuestion(); });
    if (!m_session.explanation.isEmpty())
        say(QStringLiteral("Перевод (пояснение): ") + m_session.explanation);
    say(QStringLiteral("Общие очки: %1;  Очки за сеанс: %2;  Цепочка: %3")
            .arg(m_session.totalPoints)
            .arg(m_session.sessionPoints)
            .arg(m_session.streak));
    // Once cleared, the same word sent again matches nothing and is treated as an ordinary line.
    m_session.currentWord.clear();
    Q_EMIT inputConsumed();
}

// A streak of 0 or 1 ends without a message, but the cue is played all the same.
void GameController::breakStreak()
{
    if (m_session.streak >= 2)
        say(QStringLiteral("Цепочка безошибочных ответов прервана!"));
    playCue(Cue::Wrong);
    m_session.streak = 0;
}

QStringList GameController::commands()
{
    return { CommandStart, CommandPause, CommandResume, CommandTop, CommandQuit };
}

void GameController::listRecords()
{
    // Lengths run from 1 to Slots inclusive. With no record set, nothing is listed.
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
    // A question still open when its time-out is due is replaced by this one; it is
    // kept for a key that went down before the time-out but is handled after it.
    if (m_session.hasOpenQuestion() && m_session.questionClock.hasRunOut(m_clock.monotonicMs())) {
        m_replaced
            = ReplacedQuestion { m_session.currentWord, m_session.explanation, m_session.questionClock };
    } else {
        m_replaced.reset();
    }
    runSilently([this] {
        // Cleared first, so that a failure further on does not leave the previous word's
        // explanation behind.
        m_session.explanation.clear();
        WordQueue& queue = m_dictionary.wordQueue();
        // The position counts over the entries left in the pass, and WordQueue::at throws when it
        // lies outside them. The entry is read and split before removeAt, so a failure up to there
        // leaves the queue unchanged.
        const qsizetype position = qsizetype(m_random.draw(quint32(queue.count())));
        const DictionaryEntry entry = DictionaryEntry::split(queue.at(position));
        m_session.explanation = entry.explanation;
        m_session.currentWord = entry.word;
        queue.removeAt(position);
        // Refilled as soon as the last entry is taken, so that the next question has entries to
        // draw from.
        if (queue.isEmpty())
            m_dictionary.refillWordQueue();
        QString wordLine = QString(30, u' ') + entry.word;
        // Only the displayed line is put in lower case; the session keeps the word as the
        // dictionary has it.
        if (!m_fields.capitals.isChecked())
            wordLine = TextRules::lower(wordLine);
        m_chat.writeQuestionBlock(QStringLiteral("Слово № ") + QString::number(position)
                + QStringLiteral(" из ") + QString::number(m_dictionary.dictionarySize())
                + QStringLiteral(".     (Букв: ") + QString::number(entry.word.size()) + u')',
            wordLine);
        m_chat.followEnd();
        // The block takes a frame or so to reach the screen; the player's time starts when
        // it is there. Until then the clock reading here stands.
        const quint64 mark = m_session.questionClock.written(m_clock.monotonicMs());
        // The call may come after the controller is gone, hence the QPointer. The mark hands back
        // to the clock which writing the call belongs to.
        m_chat.callWhenShown([self = QPointer<GameController>(this), mark] {
            if (self)
                self->m_session.questionClock.shown(mark, self->m_clock.monotonicMs());
        });
        m_questionDelayTimer.disarm();
        // The field is read again for every question, so a changed time-out applies from the next
        // one.
        armAnswerTimeout(timeoutMilliseconds());
    });
}

void GameController::scheduleNextQuestion()
{
    const int to = WholeNumber::convert(m_fields.delayTo.text());
    const qint64 range = qint64(to - 1) * 1000;
    // A random part is drawn only when delayTo is above 1; otherwise the delay is exactly
    // delayFrom seconds. With delayTo at 3 the draw is given 2000, in milliseconds.
    const quint32 random = range > 0 ? m_random.draw(quint32(std::min<qint64>(range, 0xffffffffLL))) : 0;
    const int from = WholeNumber::convert(m_fields.delayFrom.text());
    m_questionDelayTimer.setInterval(toInterval(qint64(from) * 1000 + random));
    m_questionDelayTimer.arm();
}
