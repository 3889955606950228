#pragma once

#include "game/GameSession.h"
#include "game/RecordTable.h"
#include "toolkit/GameTimer.h"

#include <QObject>

#include <functional>

class ChatWriter;
class Clock;
class DictionaryController;
class QAbstractButton;
class QLineEdit;
class RandomSource;

// The settings-panel fields the game reads at the moment of use.
struct GameFields
{
    QLineEdit& delayFrom;
    QLineEdit& delayTo;
    QLineEdit& timeout;
    QAbstractButton& capitals;
};

// The word game: the chat commands and their states, the question cycle with
// its two timers, and the judging of answers with points, streak and records.
class GameController : public QObject
{
    Q_OBJECT

public:
    GameController(ChatWriter& chat, QLineEdit& inputLine, GameFields fields,
        DictionaryController& dictionary, const Clock& clock, RandomSource& random,
        QObject* parent = nullptr);

    // Plays a sound cue by its slot number (1 correct, 2 wrong, 3 record).
    void setPlayCue(std::function<void(int)> playCue) { m_playCue = std::move(playCue); }
    // Asks the main window to close.
    void setCloseWindow(std::function<void()> closeWindow) { m_closeWindow = std::move(closeWindow); }

    GameSession& session() { return m_session; }
    RecordTable& records() { return m_records; }
    GameTimer& questionDelayTimer() { return m_questionDelayTimer; }
    GameTimer& answerTimeoutTimer() { return m_answerTimeoutTimer; }

    // Enter in the input line. Throws Failure when a number field holds no number.
    void submitLine();
    void acceptAnswer();
    void breakStreak();
    void listRecords();

    // Guarded: a failure ends it silently, the steps before stand.
    void askQuestion();
    // Throws Failure when a delay field holds no number.
    void scheduleNextQuestion();

private:
    void start();
    void pause();
    void resume();
    void help();
    void writeQuestionBlock(qsizetype position, const QString& word);
    void say(const QString& text) const;
    quint32 timeoutMilliseconds() const;
    void playCue(int slot) const;

    ChatWriter& m_chat;
    QLineEdit& m_input;
    GameFields m_fields;
    DictionaryController& m_dictionary;
    const Clock& m_clock;
    RandomSource& m_random;
    GameSession m_session;
    RecordTable m_records;
    GameTimer m_questionDelayTimer;
    GameTimer m_answerTimeoutTimer;
    std::function<void(int)> m_playCue;
    std::function<void()> m_closeWindow;
};
