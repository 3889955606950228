/*
 * Names the format and turns detection off, so nothing is guessed.
 */
#include "ui/platform/PngImage.h"

#include <QImageReader>

QImage PngImage::read(const QString& file)
{
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
