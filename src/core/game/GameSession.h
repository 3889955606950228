#pragma once

#include "core/game/QuestionClock.h"

#include <QString>

enum class GameState { NotStarted, Running, Paused };

// The state of the word game that outlives a single event. The open question's time
// (its start, the moment of the last answer or pause, the paused time carried over, its
// time-out) is one value, the questionClock: readings of the monotonic clock in
// milliseconds, so a question open across midnight is timed correctly and no time
// difference is ever negative.
struct GameSession
{
    bool started = false;
    bool paused = false;
    QuestionClock questionClock;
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
