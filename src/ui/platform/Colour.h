#pragma once

#include <QColor>
#include <QString>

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
    // The colour as a screen reader says it: its three parts, as the colour dialog names them.
    static QString spoken(int value)
    {
        const QColor colour = toQColor(value);
        return QStringLiteral("красный %1, зелёный %2, синий %3")
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue());
    }
};
