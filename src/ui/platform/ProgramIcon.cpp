#include "ui/platform/ProgramIcon.h"

QIcon ProgramIcon::icon()
{
    // Drawn at any size by Qt's SVG icon engine (Debian: libqt6svg6).
    return QIcon(QStringLiteral(":/lexiquester/lexiquester.svg"));
}
