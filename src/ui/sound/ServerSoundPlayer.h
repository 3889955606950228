#pragma once

#include "core/sound/SoundPlayer.h"
#include "ui/sound/PulseOutput.h"

#include <QObject>

// The cues as the player hears them, played through the desktop's sound server (PulseOutput):
// a sound file streamed as it plays; a path that plays nothing (none, a missing, unreadable or
// implausible file, anything but a regular file) sounds the desktop's alert (CueChooser),
// which stays quiet where the desktop turned event sounds off; where no sound server answers,
// the window system's bell rings instead. One sound at a time: each cue ends the one still
// playing. Nothing of it waits on the window's thread: play() returns at once, and what the
// cue sounded as is reported a moment later.
class ServerSoundPlayer : public QObject, public SoundPlayer
{
    Q_OBJECT

public:
    // serverName: the sound server to use; empty for the desktop's own.
    explicit ServerSoundPlayer(QObject* parent = nullptr, const QByteArray& serverName = {});

    // A cue is read from its file when it plays: nothing to prepare.
    void prepare(const QString& path) override;
    void play(const QString& path) override;

    enum class Sounded { Nothing, Cue, Alert, Silence, Bell, Dropped };
    Q_ENUM(Sounded)
    // What the latest cue sounded as, once the output has said: its file, the alert, silence
    // (event sounds off), the bell, or nothing (dropped: the server did not take it up in time).
    Sounded lastSounded() const { return m_lastSounded; }
    PulseOutput& output() { return m_output; }

Q_SIGNALS:
    void sounded(ServerSoundPlayer::Sounded sounded);
    void bellRung();

private:
    void takeOutcome(PulseOutput::Outcome outcome);

    PulseOutput m_output;
    Sounded m_lastSounded = Sounded::Nothing;
};
