#include "ui/platform/ProgramIcon.h"

QIcon ProgramIcon::icon()
{
    // Drawn from the program's SVG drawing when it was built, in the sizes Qt hands the
    // window system and one for large displays.
    QIcon icon;
    for (const int size : { 16, 32, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/lexiquester/icon/%1.png").arg(size), QSize(size, size));
    return icon;
}
