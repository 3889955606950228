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

    // Enter in the input line with the line's text; enterMoment is when the key went
    // down, on the game's clock, so that the answer, a pause and a resume are timed to
    // the key and not to the moment the program got round to it. Throws Failure when a
    // number field holds no number.
    void submitLine(const QString& typed, std::optional<qint64> enterMoment = std::nullopt);
    // At start-up: what the settings file kept (the points total and the records), and a
    // game not yet started, with no session points and no streak.
    void restoreStored(int totalPoints, const RecordTable& records);
    void resetSession();
    // The correct answer, its Enter down at enterMoment (none: now).
    void acceptAnswer(std::optional<qint64> enterMoment = std::nullopt);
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
    void pause(std::optional<qint64> enterMoment);
    void resume(std::optional<qint64> enterMoment);
    void help();
    void say(const QString& text) const;
    quint32 timeoutMilliseconds() const;
    // Sets the answer time-out's interval and arms it, keeping when it runs out next.
    void armAnswerTimeout(quint32 interval);
    // A correct answer to the question a late time-out has just replaced, typed before
    // that time-out: the replaced question is answered.
    bool answersReplacedQuestion(const QString& line, std::optional<qint64> enterMoment) const;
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
    // The question the last time-out replaced, with its time as it ran out: a stalled
    // program may handle the time-out before a key that went down in time.
    struct ReplacedQuestion
    {
        QString word;
        QString explanation;
        QuestionClock clock;
    };
    std::optional<ReplacedQuestion> m_replaced;
};
