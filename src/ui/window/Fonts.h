#pragma once

#include <QFont>

// The window's face: Tahoma at 11 pixels. A free Tahoma with the same metrics
// comes with Wine's fonts, in a folder the desktop's font list does not scan.
class Fonts
{
public:
    static void registerBundledFaces();
    static QFont windowFont();
};
