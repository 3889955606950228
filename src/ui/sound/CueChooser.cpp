/*
 * Decides what a cue's path sounds as, trying the file itself before anything on the desktop is
 * asked. Only a path that does not open leads on to the desktop's settings, read afresh each time,
 * and then to a search of the theme they name. The X connection serves those settings alone and is
 * kept between calls.
 */
#include "ui/sound/CueChooser.h"

#include "ui/sound/DesktopSoundSettings.h"
#include "ui/sound/SoundSource.h"
#include "ui/sound/SoundTheme.h"

#include <xcb/xcb.h>

CueChooser::CueChooser(QByteArray display, QStringList dataFolders)
    : m_display(std::move(display))
    , m_dataFolders(std::move(dataFolders))
{
}

CueChooser::~CueChooser()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_connection_t* CueChooser::connection()
{
    if (!m_connectionTried && !m_display.isEmpty()) {
        m_connectionTried = true;
        m_connection = xcb_connect(m_display.constData(), nullptr);
    }
    // xcb_connect gives a non-null connection even when it fails, so a failed first attempt is
    // dropped here too. m_connectionTried stays true, so no second attempt follows and later calls
    // return null.
    if (m_connection && xcb_connection_has_error(m_connection)) {
        // A display that went away: its settings are no longer asked.
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
    return m_connection;
}

PulseOutput::Choice CueChooser::choose(const QString& path)
{
    PulseOutput::Choice choice;
    choice.source = SoundSource::openFile(path);
    if (choice.source) {
        choice.outcome = PulseOutput::Outcome::Cue;
        return choice;
    }
    // A sound that cannot be found: the system's default sound.
    const DesktopSoundSettings settings = DesktopSoundSettings::read(connection());
    if (!settings.eventSounds) {
        choice.outcome = PulseOutput::Outcome::Silence;
        return choice;
    }
    const SoundTheme::Lookup alert
        = SoundTheme::find(QString::fromLatin1(AlertEvent), settings.themeName, m_dataFolders);
    switch (alert.result) {
    case SoundTheme::Lookup::Result::Disabled:
        choice.outcome = PulseOutput::Outcome::Silence;
        return choice;
    case SoundTheme::Lookup::Result::Missing:
        choice.outcome = PulseOutput::Outcome::Unavailable;
        return choice;
    case SoundTheme::Lookup::Result::Found:
        break;
    }
    choice.source = SoundSource::openFile(alert.path);
    // A theme file that was found may still not open; that counts as having no alert.
    choice.outcome = choice.source ? PulseOutput::Outcome::Alert : PulseOutput::Outcome::Unavailable;
    return choice;
}
