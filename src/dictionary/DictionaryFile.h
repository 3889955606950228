#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Dictionary files: one entry per line, lines ending at CR, LF or CR LF, the text
// ending at the first NUL byte. A file that is valid UTF-8 is read as UTF-8;
// any other as Windows-1251, the code page dictionaries were first made in.
class DictionaryFile
{
public:
    static QString decode(QByteArray bytes);
    static QStringList parse(const QByteArray& bytes);
    // Throws Failure "Cannot open file "<path>". <reason>" when the file cannot be read.
    static QStringList read(const QString& path);
};
