#include "ui/platform/ImagePluginWarmUp.h"

#include <QImageReader>

ImagePluginWarmUp::ImagePluginWarmUp()
    // Listing the formats asks every plugin what it reads, so each is loaded.
    : m_thread([] { QImageReader::supportedImageFormats(); })
{
}

ImagePluginWarmUp::~ImagePluginWarmUp()
{
    m_thread.join();
}
