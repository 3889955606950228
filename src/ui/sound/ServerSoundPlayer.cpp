/*
 * Hands each cue's path to the output and turns the outcome it later signals into the player's own
 * record and signals, ringing the bell itself when nothing could be played.
 */
#include "ui/sound/ServerSoundPlayer.h"

#include "ui/sound/CueChooser.h"
#include "ui/sound/SoundTheme.h"

#include <QApplication>

#include <memory>

namespace {

// The chooser runs on the output's thread: what it needs of the window's side is taken here.
PulseOutput::Chooser desktopChooser()
{
    QByteArray display;
    // On any other platform the display name stays empty, even if DISPLAY is set.
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        display = qgetenv("DISPLAY");
    // Shared because std::function must be copyable: every copy of the lambda uses this one
    // chooser and keeps it alive.
    auto chooser = std::make_shared<CueChooser>(display, SoundTheme::xdgDataFolders());
    return [chooser](const QString& path) { return chooser->choose(path); };
}

} // namespace

ServerSoundPlayer::ServerSoundPlayer(QObject* parent, const QByteArray& serverName)
    : QObject(parent)
    , m_output(this, serverName, desktopChooser())
{
    connect(&m_output, &PulseOutput::sounded, this, &ServerSoundPlayer::takeOutcome);
}

void ServerSoundPlayer::prepare(const QString&) { }

void ServerSoundPlayer::play(const QString& path)
{
    m_output.play(path);
}

void ServerSoundPlayer::takeOutcome(PulseOutput::Outcome outcome)
{
    switch (outcome) {
    case PulseOutput::Outcome::Cue:
        m_lastSounded = Sounded::Cue;
        break;
    case PulseOutput::Outcome::Alert:
        m_lastSounded = Sounded::Alert;
        break;
    case PulseOutput::Outcome::Silence:
        m_lastSounded = Sounded::Silence;
        break;
    case PulseOutput::Outcome::Dropped:
        m_lastSounded = Sounded::Dropped;
        break;
    case PulseOutput::Outcome::Unavailable:
        // Stored before either signal, so a slot that asks lastSounded() already gets Bell;
        // bellRung comes first, then sounded.
        m_lastSounded = Sounded::Bell;
        QApplication::beep();
        Q_EMIT bellRung();
        break;
    }
    Q_EMIT sounded(m_lastSounded);
}
