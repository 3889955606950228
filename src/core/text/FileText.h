#pragma once

#include <QByteArray>
#include <QString>

// The text of a file the player may have written by hand: it ends at the first NUL
// byte; a file that is valid UTF-8 is read as UTF-8 (a leading byte-order mark
// dropped), any other as Windows-1251, the code page the game's files were first
// made in.
class FileText
{
public:
    static QString decode(QByteArray bytes);
};
