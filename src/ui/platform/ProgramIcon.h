#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

// The program's icon, the same drawing as the desktop entry's, built into the program.
class ProgramIcon
{
public:
    static QIcon icon();
    // The icon in two steps, so that the images can be read on another thread (images
    // may be, pixmaps may not) while the application object is made.
    static QList<QImage> readImages();
    static QIcon icon(const QList<QImage>& images);
};
