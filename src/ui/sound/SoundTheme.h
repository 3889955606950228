#pragma once

#include <QString>
#include <QStringList>

// The file a sound theme plays for an event, found by the freedesktop sound theme rules:
// the themes live in the folder "sounds" of each data folder (the player's own first,
// $XDG_DATA_HOME, then $XDG_DATA_DIRS); a theme's index.theme names its folders (those for
// stereo output, or for no output profile) and the themes it inherits from; an event is
// looked up in the theme, then in the themes it inherits, then in "freedesktop", each time
// under its own name and then under the shorter names its dashes end ("bell-window-system",
// "bell-window", "bell"); in each folder a file for the locale comes before one for none, and
// the extensions are .disabled (the theme keeps the event silent), .oga, .ogg and .wav.
class SoundTheme
{
public:
    struct Lookup
    {
        enum class Result { Found, Disabled, Missing };
        Result result = Result::Missing;
        QString path;
    };

    // dataFolders: where to look, in order; by default the XDG data folders.
    static Lookup find(const QString& event, const QString& theme,
        const QStringList& dataFolders = xdgDataFolders(), const QString& locale = QString());
    // $XDG_DATA_HOME (or ~/.local/share), then $XDG_DATA_DIRS (or /usr/local/share:/usr/share).
    static QStringList xdgDataFolders();
};
