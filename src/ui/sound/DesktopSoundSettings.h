#pragma once

#include <QString>

using GSettingsBackend = struct _GSettingsBackend;
struct xcb_connection_t;

// What the player chose for the desktop's event sounds: the sound theme and whether event
// sounds are on. Read from the desktop's settings manager on the X display (XSETTINGS:
// Net/SoundThemeName, Net/EnableEventSounds) where one runs, else from GNOME's settings
// (org.gnome.desktop.sound: theme-name, event-sounds) where their schema is installed,
// else the defaults of the sound theme rules: the theme "freedesktop", sounds on.
struct DesktopSoundSettings
{
    enum class Source { Defaults, XSettings, GSettings };

    QString themeName = QStringLiteral("freedesktop");
    bool eventSounds = true;
    Source source = Source::Defaults;

    // Read afresh at each call, so that a change on the desktop applies to the next sound.
    // connection: the X display to ask, if any (any thread may ask on a connection of its own).
    static DesktopSoundSettings read(xcb_connection_t* connection = nullptr);
    static bool readXSettings(DesktopSoundSettings& settings, xcb_connection_t* connection);
    // backend: where GNOME's settings are kept; the desktop's own (dconf) when none is given.
    static bool readGSettings(DesktopSoundSettings& settings, GSettingsBackend* backend = nullptr);
};
