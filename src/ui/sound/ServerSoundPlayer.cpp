/*
 * Turns a sound file's path into something audible, falling back from the decoded cue to the
 * desktop alert and then to the bell. Both prepare() and play() go through samples(), which
 * decodes on a miss and keeps the result in m_cues. The output's serverUnavailable signal also
 * ends in ringBell(), so m_lastSounded can still change after play() has set it.
 */
#include "ui/sound/ServerSoundPlayer.h"

#include "ui/sound/DecodedSound.h"
#include "ui/sound/DesktopSoundSettings.h"

#include <QApplication>

ServerSoundPlayer::ServerSoundPlayer(QObject* parent, const QByteArray& serverName)
    : QObject(parent)
    , m_output(this, serverName)
{
    connect(&m_output, &PulseOutput::serverUnavailable, this, &ServerSoundPlayer::ringBell);
}

void ServerSoundPlayer::prepare(const QString& path)
{
    // A file chosen again may have changed since: it is read afresh.
    m_cues.remove(path);
    samples(path);
}

std::shared_ptr<const PulseOutput::Samples> ServerSoundPlayer::samples(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    auto it = m_cues.find(path);
    if (it == m_cues.end()) {
        std::shared_ptr<PulseOutput::Samples> cue;
        if (const auto sound = DecodedSound::decode(path)) {
            cue = std::make_shared<PulseOutput::Samples>();
            cue->sampleRate = sound->sampleRate;
            cue->channels = sound->channels;
            cue->bytes
                = sound->render({ sound->sampleRate, sound->channels, DecodedSound::SampleFormat::Float32 });
        }
        // Only the latest few paths are kept: three slots, and the ones just chosen.
        if (m_cues.size() > 8)
            m_cues.clear();
        // A null cue is stored too, so a file that failed to decode is not tried again until
        // prepare() removes it or the table is cleared. The size is checked before the insert:
        // nine paths fit, and a tenth empties the table first.
        it = m_cues.insert(path, std::move(cue));
    }
    return it.value();
}

void ServerSoundPlayer::play(const QString& path)
{
    if (auto cue = samples(path)) {
        m_alert.stop();
        // Set before the output starts, so that a serverUnavailable raised from within play()
        // leaves Bell standing.
        m_lastSounded = Sounded::Cue;
        m_output.play(std::move(cue));
        return;
    }
    // A sound that cannot be found: the system's default sound.
    m_output.stop();
    switch (m_alert.play(DesktopSoundSettings::read())) {
    case DesktopAlert::Outcome::Played:
        m_lastSounded = Sounded::Alert;
        break;
    case DesktopAlert::Outcome::Silenced:
        m_lastSounded = Sounded::Silence;
        break;
    case DesktopAlert::Outcome::Unavailable:
        ringBell();
        break;
    }
}

void ServerSoundPlayer::ringBell()
{
    m_lastSounded = Sounded::Bell;
    QApplication::beep();
    Q_EMIT bellRung();
}
