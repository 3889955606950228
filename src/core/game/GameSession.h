#pragma once

#include <QString>

enum class GameState { NotStarted, Running, Paused };

// The state of the word game that outlives a single event. Moments are readings
// of the monotonic clock in milliseconds, so a question open across midnight is
// timed correctly and no time difference is ever negative.
struct GameSession
{
    bool started = false;
    bool paused = false;
    qint64 questionStart = 0;
    qint64 lastMoment = 0;
    qint64 pauseCarryOver = 0;
    QString currentWord;
    QString explanation;
    int sessionPoints = 0;
    int totalPoints = 0;
    int streak = 0;

    GameState state() const
    {
        if (!started)
            return GameState::NotStarted;
        return paused ? GameState::Paused : GameState::Running;
    }
    bool hasOpenQuestion() const { return !currentWord.isEmpty(); }
};
