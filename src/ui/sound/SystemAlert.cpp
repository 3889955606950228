#include "ui/sound/SystemAlert.h"

#include <QStandardPaths>

QString SystemAlert::themeFile()
{
    // The sound naming's alert of the window system, then its parent name "bell";
    // the theme ships Ogg Vorbis, a player's own copy may be WAV.
    for (const char* name : { "bell-window-system", "bell" }) {
        for (const char* extension : { ".oga", ".ogg", ".wav" }) {
            const QString file = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                QStringLiteral("sounds/freedesktop/stereo/") + QLatin1String(name)
                    + QLatin1String(extension));
            if (!file.isEmpty())
                return file;
        }
    }
    return {};
}
