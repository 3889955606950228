#pragma once

#include "ui/sound/PulseOutput.h"

#include <QByteArray>
#include <QStringList>

struct xcb_connection_t;

// What a cue's path sounds as, decided on the sound output's thread, where reading files and
// asking the desktop may take their time: the file itself where it plays; otherwise the
// system's default sound, which is the desktop's alert (the event "bell-window-system" of
// the player's sound theme, SoundTheme), silence where the desktop keeps event sounds off or
// the theme disables the alert, and the bell where no theme has it.
class CueChooser
{
public:
    // display: the X display whose settings manager tells the sound theme, empty for none;
    // it is reached on a connection of the chooser's own.
    explicit CueChooser(QByteArray display, QStringList dataFolders);
    ~CueChooser();
    CueChooser(const CueChooser&) = delete;
    CueChooser& operator=(const CueChooser&) = delete;

    PulseOutput::Choice choose(const QString& path);

    static constexpr const char* AlertEvent = "bell-window-system";

private:
    xcb_connection_t* connection();

    QByteArray m_display;
    QStringList m_dataFolders;
    xcb_connection_t* m_connection = nullptr;
    bool m_connectionTried = false;
};
