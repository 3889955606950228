#pragma once

#include "core/game/GameSession.h"
#include "core/game/RecordTable.h"
#include "core/platform/GameTimer.h"

#include <QObject>
#include <QStringList>

#include <optional>

class ChatWriter;
class CheckOption;
class Clock;
class DictionaryController;
class RandomSource;
class TextField;
class TimerFactory;

// The settings-panel fields the game reads at the moment of use.
struct GameFields
{
    const TextField& delayFrom;
    const TextField& delayTo;
    const TextField& timeout;
    const CheckOption& capitals;
};

// The sound cues the game plays, by their slot numbers.
enum class Cue { Correct = 1, Wrong = 2, Record = 3 };

// The word game: the chat commands and their states, the question cycle with
// its two timers, and the judging of answers with points, streak and records.
class GameController : public QObject
{
    Q_OBJECT

public:
    GameController(ChatWriter& chat, GameFields fields, DictionaryController& dictionary, const Clock& clock,
        RandomSource& random, TimerFactory& timers, QObject* parent = nullptr);

    GameSession& session() { return m_session; }
    const GameSession& session() const { return m_session; }
    const RecordTable& records() const { return m_records; }
    RecordTable& records() { return m_records; }
    GameTimer& questionDelayTimer() { return m_questionDelayTimer; }
    GameTimer& answerTimeoutTimer() { return m_answerTimeoutTimer; }

    // Enter in the input line with the line's text; keyMoment is when the key went
    // down, on the game's clock, so that the answer, a pause and a resume are timed to
    // the key and not to the moment the program got round to it. Throws Failure when a
    // number field holds no number.
    void submitLine(const QString& typed, std::optional<qint64> keyMoment = std::nullopt);
    // At start-up: what the settings file kept (the points total and the records), and a
    // game not yet started, with no session points and no streak.
    void restoreStored(int totalPoints, const RecordTable& records);
    void resetSession();
    void acceptAnswer();
    void breakStreak();
    void listRecords();
    // The five chat commands as they are written.
    static QStringList commands();

    // Guarded: a failure ends it silently, the steps before stand.
    void askQuestion();
    // Throws Failure when a delay field holds no number.
    void scheduleNextQuestion();

Q_SIGNALS:
    // The line typed has been dealt with and the input line is to be emptied.
    void inputConsumed();
    void cueRequested(int slot);
    // "!выход": the window is to close.
    void quitRequested();

private:
    void start();
    void pause();
    void resume();
    void help();
    void say(const QString& text) const;
    quint32 timeoutMilliseconds() const;
    // The question's start becomes the moment its block is first on screen.
    void startWhenShown();
    // The moment of the line being handled: its key's, unless that lies before notBefore
    // (the start of what it ends) or after now; else now.
    qint64 typedMoment(qint64 notBefore) const;
    // Sets the answer time-out's interval and arms it, keeping when it runs out next.
    void armAnswerTimeout(quint32 interval);
    // A correct answer to the question a late time-out has just replaced, typed before
    // that time-out: the replaced question is answered.
    bool answersReplacedQuestion(const QString& line) const;
    void playCue(Cue cue);

    ChatWriter& m_chat;
    GameFields m_fields;
    DictionaryController& m_dictionary;
    const Clock& m_clock;
    RandomSource& m_random;
    GameSession m_session;
    RecordTable m_records;
    GameTimer m_questionDelayTimer;
    GameTimer m_answerTimeoutTimer;
    // The moment the Enter being handled went down, on the game's clock.
    std::optional<qint64> m_keyMoment;
    // When the answer time-out runs out next, while it is armed with an interval.
    std::optional<qint64> m_timeoutDue;
    // The question the last time-out replaced, with the moment that time-out was due: a
    // stalled program may handle the time-out before a key that went down in time.
    struct ReplacedQuestion
    {
        QString word;
        QString explanation;
        qint64 questionStart;
        qint64 pauseCarryOver;
        qint64 timedOut;
    };
    std::optional<ReplacedQuestion> m_replaced;
    // Changes whenever the open question's start may no longer move: a new question,
    // a pause, a resume, an answer.
    quint64 m_startSerial = 0;
};
