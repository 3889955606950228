#include "ui/window/ToolkitWarmUp.h"

#include "ui/window/Fonts.h"

#include <QDBusConnection>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>

ToolkitWarmUp::ToolkitWarmUp()
    : ToolkitWarmUp(QGuiApplication::platformName())
{
}

ToolkitWarmUp::ToolkitWarmUp(QStringView platform)
    : m_thread([] {
        Fonts::registerBundledFaces();
        QFontDatabase::families();
        // Listing the formats asks every plugin what it reads, so each is loaded.
        QImageReader::supportedImageFormats();
    })
{
    // The shared session connection, which the bridge's own request then finds.
    if (platformUsesSessionBus(platform))
        m_sessionBus = std::thread([] { QDBusConnection::sessionBus(); });
}

ToolkitWarmUp::~ToolkitWarmUp()
{
    m_thread.join();
    if (m_sessionBus.joinable())
        m_sessionBus.join();
}

bool ToolkitWarmUp::platformUsesSessionBus(QStringView platform)
{
    return platform == u"xcb" || platform.startsWith(u"wayland");
}
