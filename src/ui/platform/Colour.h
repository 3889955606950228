#pragma once

#include <QColor>

// Colours as the settings file stores them: an integer 0x00BBGGRR, red in the low byte.
class Colour
{
public:
    static QColor toQColor(int value)
    {
        return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
    }
    static int fromQColor(const QColor& colour)
    {
        return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
    }
};
