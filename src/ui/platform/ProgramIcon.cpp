#include "ui/platform/ProgramIcon.h"

#include "ui/platform/PngImage.h"

#include <QPixmap>

QIcon ProgramIcon::icon()
{
    return icon(readImages());
}

QList<QImage> ProgramIcon::readImages()
{
    // Drawn from the program's SVG drawing when it was built, in the sizes Qt hands the
    // window system for a drawing; menus and large displays take the installed icons.
    QList<QImage> images;
    for (const int size : { 16, 32, 64, 128 })
        images.append(PngImage::read(QStringLiteral(":/lexiquester/icon/%1.png").arg(size)));
    return images;
}

QIcon ProgramIcon::icon(const QList<QImage>& images)
{
    QIcon icon;
    for (const QImage& image : images) {
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
