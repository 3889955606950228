#include "ui/window/ToolkitWarmUp.h"

#include "ui/window/Fonts.h"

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
}

ToolkitWarmUp::~ToolkitWarmUp()
{
    m_thread.join();
}
