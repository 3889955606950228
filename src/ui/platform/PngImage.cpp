#include "ui/platform/PngImage.h"

#include <QImageReader>

QPixmap PngImage::read(const QString& file)
{
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}
