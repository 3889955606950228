#include "ui/window/ToolkitWarmUp.h"

#include "ui/window/Fonts.h"

#include <QAccessible>
#include <QFontDatabase>
#include <QImageReader>

ToolkitWarmUp::ToolkitWarmUp()
    : m_thread([] {
        Fonts::registerBundledFaces();
        QFontDatabase::families();
        // Listing the formats asks every plugin what it reads, so each is loaded.
        QImageReader::supportedImageFormats();
    })
{
    // Meanwhile the main thread brings up the desktop's accessibility bridge, which the
    // window's first accessible name would otherwise bring up halfway through building the
    // controls: it connects to the session bus (launching one where none runs) and waits
    // for it, while the font database is filled here. Headless platforms have no bridge.
    QAccessible::isActive();
}

ToolkitWarmUp::~ToolkitWarmUp()
{
    m_thread.join();
}
