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
    RecordTable& records() { return m_records; }
    GameTimer& questionDelayTimer() { return m_questionDelayTimer; }
    GameTimer& answerTimeoutTimer() { return m_answerTimeoutTimer; }

    // Enter in the input line with the line's text; keyAge is how many milliseconds
    // before this call the key went down, so that the answer is timed to the key and
    // not to the moment the program got round to it. Throws Failure when a number
    // field holds no number.
    void submitLine(const QString& typed, qint64 keyAge = 0);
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
    // Changes whenever the open question's start may no longer move: a new question,
    // a pause, a resume, an answer.
    quint64 m_startSerial = 0;
};
