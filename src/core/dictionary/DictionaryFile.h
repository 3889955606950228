#pragma once

#include "core/dictionary/DictionaryText.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Dictionary files: one entry per line, lines ending at CR, LF or CR LF. A file
// that is valid UTF-8 throughout is read as UTF-8 (FileText); any other is read
// line by line, each line as UTF-8 when it is valid UTF-8 and as Windows-1251
// otherwise, so that a file with lines added in another editor still reads.
//
// An absurd file is refused at once rather than frozen on: a dictionary larger than
// MaximumSize (the game's own of a million words is a fiftieth of it), and an entry
// longer than MaximumEntryLength characters, which no chat line could show.
class DictionaryFile
{
public:
    static constexpr qint64 MaximumSize = qint64(128) << 20;
    static constexpr qsizetype MaximumEntryLength = 65536;

    // The entries of a file's bytes, found in one pass and decoded when asked for.
    static DictionaryText index(const QByteArray& bytes);
    static QStringList parse(const QByteArray& bytes) { return index(bytes).entries(); }
    // The file's bytes, as many as it held when it was opened. Throws Failure
    // "Cannot open file \"<path>\". <reason>" when it cannot be read, and refuses,
    // before opening it, anything that is not a regular file (a FIFO, a device, a
    // socket), which could block the program or never end.
    static QByteArray readBytes(const QString& path);
    // Throws Failure "Cannot open file \"<path>\". <reason>" when an entry is too long.
    static void checkEntries(const QString& path, const DictionaryText& text);
    static QStringList read(const QString& path) { return parse(readBytes(path)); }
};
