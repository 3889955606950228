#include "ui/window/Fonts.h"

#include <QFile>
#include <QFontDatabase>

#include <fontconfig/fontconfig.h>

#include <thread>

namespace {
// The thread that reads the font configuration; joined before any font is used and, at
// the latest, as the program ends.
struct ConfigurationLoader
{
    std::thread thread;
    ~ConfigurationLoader() { wait(); }
    void wait()
    {
        if (thread.joinable())
            thread.join();
    }
};

ConfigurationLoader& configurationLoader()
{
    static ConfigurationLoader loader;
    return loader;
}
} // namespace

void Fonts::loadConfigurationInBackground()
{
    ConfigurationLoader& loader = configurationLoader();
    if (!loader.thread.joinable())
        loader.thread = std::thread([] { FcInit(); });
}

void Fonts::registerBundledFaces()
{
    configurationLoader().wait();
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    // Only the regular face: Wine's bold Tahoma draws as thin as the regular one,
    // while the bold that Qt derives from the regular face is clearly bold.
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
