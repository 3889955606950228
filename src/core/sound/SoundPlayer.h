#pragma once

#include <QString>

// Plays a sound file by path: starts at once, never awaited, and a new sound
// stops one still playing. A path that names no playable file gives the desktop's alert.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    // Called when a slot's path changes, so that playing later starts without delay.
    virtual void prepare(const QString& path) = 0;
    virtual void play(const QString& path) = 0;
    // The window is on screen: whatever playing needs can be made ready now, away from the
    // answers, so that the first cue starts as quickly as the others.
    virtual void warmUp() { }
};
