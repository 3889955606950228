#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The text of a file the player may have written by hand: it ends at the first NUL
// byte; a file that is valid UTF-8 is read as UTF-8 (a leading byte-order mark
// dropped), any other as Windows-1251, the code page the game's files were first
// made in.
class FileText
{
public:
    static QString decode(QByteArray bytes);

    // The bytes before the first NUL.
    static QByteArrayView textPart(QByteArrayView bytes);
    // Decodes one line of a file whose lines may differ in encoding: a line that is
    // valid UTF-8 is read as UTF-8, any other as Windows-1251; lines of plain ASCII
    // read the same either way. Writes at most line.size() characters from out and
    // returns the end of what it wrote.
    static QChar* decodeLine(QByteArrayView line, QChar* out);
};
