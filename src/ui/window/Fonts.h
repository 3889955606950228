#pragma once

#include <QFont>

// The window's face: Tahoma at 11 pixels. A free Tahoma with the same metrics
// comes with Wine's fonts, in a folder the desktop's font list does not scan.
class Fonts
{
public:
    // Reads the system's font configuration on a thread of its own, so that reading it
    // overlaps the start of the application (the connection to the display, its plugins);
    // the first registration of a face waits for it. Called before the application exists.
    static void loadConfigurationInBackground();
    static void registerBundledFaces();
    static QFont windowFont();
};
