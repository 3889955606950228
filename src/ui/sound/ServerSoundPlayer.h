#pragma once

#include "core/sound/SoundPlayer.h"
#include "ui/sound/DesktopAlert.h"
#include "ui/sound/PulseOutput.h"

#include <QHash>
#include <QObject>

#include <memory>

// The cues as the player hears them: a sound file decoded with libsndfile when a slot's path
// changes and played through the desktop's sound server. A path that plays nothing (none, a
// missing, unreadable or implausible file) sounds the desktop's alert, which stays quiet
// where the desktop turned event sounds off; where no sound server answers, the window
// system's bell rings instead. One sound at a time: each cue ends the one still playing.
class ServerSoundPlayer : public QObject, public SoundPlayer
{
    Q_OBJECT

public:
    // serverName: the sound server to use; empty for the desktop's own.
    explicit ServerSoundPlayer(QObject* parent = nullptr, const QByteArray& serverName = {});

    void prepare(const QString& path) override;
    void play(const QString& path) override;

    enum class Sounded { Nothing, Cue, Alert, Silence, Bell };
    // What the latest play() sounded: the cue, the alert, silence (event sounds off) or the
    // bell; a cue that found no server afterwards turns into the bell.
    Sounded lastSounded() const { return m_lastSounded; }
    PulseOutput& output() { return m_output; }

Q_SIGNALS:
    void bellRung();

private:
    std::shared_ptr<const PulseOutput::Samples> samples(const QString& path);
    void ringBell();

    QHash<QString, std::shared_ptr<const PulseOutput::Samples>> m_cues;
    PulseOutput m_output;
    DesktopAlert m_alert;
    Sounded m_lastSounded = Sounded::Nothing;
};
