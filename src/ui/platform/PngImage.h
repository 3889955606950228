#pragma once

#include <QImage>
#include <QString>

// A PNG file read as PNG. A reader left to guess the format (as QIcon::addFile does)
// loads every image format plugin, and the libraries behind them, to ask each first.
class PngImage
{
public:
    // A null image when the file is missing or no PNG.
    static QImage read(const QString& file);
};
