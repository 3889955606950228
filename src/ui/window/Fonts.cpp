#include "ui/window/Fonts.h"

#include "ui/platform/FontConfigWarmUp.h"

#include <QFile>
#include <QFontDatabase>

#include <mutex>

void Fonts::registerBundledFaces()
{
    // Once, from whichever thread comes first (the start-up's warm-up or the window);
    // another caller waits until it is done.
    static std::once_flag registered;
    std::call_once(registered, [] {
        // The first use of fonts: the configuration being read in the background is awaited.
        FontConfigWarmUp::wait();
        // Only the regular face: Wine's bold Tahoma draws as thin as the regular one,
        // while the bold that Qt derives from the regular face is clearly bold.
        const QString regular = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
        if (QFile::exists(regular))
            QFontDatabase::addApplicationFont(regular);
    });
}

QFont Fonts::windowFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}
