#pragma once

#include <QPixmap>
#include <QString>

// A PNG file read as PNG. A reader left to guess the format (as QIcon::addFile does)
// loads every image format plugin, and the libraries behind them, to ask each first.
class PngImage
{
public:
    // A null pixmap when the file is missing or no PNG.
    static QPixmap read(const QString& file);
};
