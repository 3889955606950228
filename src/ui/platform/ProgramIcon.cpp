#include "ui/platform/ProgramIcon.h"

#include "ui/platform/PngImage.h"

#include <QPixmap>

QIcon ProgramIcon::icon()
{
    // Drawn from the program's SVG drawing when it was built, in the sizes Qt hands the
    // window system for a drawing; menus and large displays take the installed icons.
    QIcon icon;
    for (const int size : { 16, 32, 64, 128 }) {
        const QImage image = PngImage::read(QStringLiteral(":/lexiquester/icon/%1.png").arg(size));
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
