#include "ui/window/Fonts.h"

#include <QFile>
#include <QFontDatabase>

#include <utility>

void Fonts::registerBundledFaces()
{
    // Once a process, on the GUI thread.
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    // Only the regular face: Wine's bold Tahoma draws as thin as the regular one, while
    // the bold that Qt derives from the regular face is clearly bold.
    const QString regular = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (QFile::exists(regular))
        QFontDatabase::addApplicationFont(regular);
}

QFont Fonts::windowFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}
