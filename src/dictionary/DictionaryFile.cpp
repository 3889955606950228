/*
 * Loads a dictionary as a list of lines: read fetches the bytes, parse cuts the text that decode
 * makes of them. Empty lines inside the file are kept as empty entries.
 */
#include "dictionary/DictionaryFile.h"

#include "toolkit/Failure.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

QString DictionaryFile::decode(QByteArray bytes)
{
    // Cut before decoding, so bytes after the NUL cannot affect the choice of encoding.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text; // a leading byte-order mark is dropped by the decoder
    QStringDecoder cp1251("windows-1251");
    if (cp1251.isValid())
        return cp1251.decode(bytes);
    return QString::fromLatin1(bytes);
}

QStringList DictionaryFile::parse(const QByteArray& bytes)
{
    const QString text = decode(bytes);
    QStringList entries;
    const qsizetype size = text.size();
    const QChar* data = text.constData();
    qsizetype begin = 0;
    qsizetype i = 0;
    while (i < size) {
        const QChar c = data[i];
        if (c == u'\r' || c == u'\n') {
            entries.append(QString(data + begin, i - begin));
            if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
                ++i;
            // Steps past the break, for CR LF past its second half: "a\r\n\nb" gives "a", "" and
            // "b".
            begin = ++i;
        } else {
            ++i;
        }
    }
    // Only a last line without a break is left over here; an empty file gives no entries.
    if (begin < size)
        entries.append(QString(data + begin, size - begin));
    return entries;
}

QStringList DictionaryFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot open file \"%1\". %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
    return parse(file.readAll());
}
