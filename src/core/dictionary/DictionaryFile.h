#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Dictionary files: one entry per line, lines ending at CR, LF or CR LF, the text
// decoded as FileText says.
class DictionaryFile
{
public:
    static QStringList parse(const QByteArray& bytes);
    // Throws Failure "Cannot open file "<path>". <reason>" when the file cannot be read.
    static QStringList read(const QString& path);
};
