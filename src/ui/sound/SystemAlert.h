#pragma once

#include <QString>

// The system's default sound on a Linux desktop: the alert of the freedesktop sound
// theme (Debian: sound-theme-freedesktop), found in the XDG data folders.
class SystemAlert
{
public:
    // The theme's file, or empty when the theme is not installed.
    static QString themeFile();
};
