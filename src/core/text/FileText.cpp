#include "core/text/FileText.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace {

// Windows-1251 as the platform's converter decodes it, one byte at a time (it is a
// single-byte code page); Latin-1 where the platform has no such converter.
const std::array<char16_t, 256>& cp1251Table()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t {};
        QStringDecoder cp1251("windows-1251");
        for (int byte = 0; byte < 256; ++byte) {
            const char c = char(byte);
            const QString decoded = cp1251.isValid() ? cp1251.decode(QByteArrayView(&c, 1)) : QString();
            t[size_t(byte)] = decoded.size() == 1 ? decoded.at(0).unicode() : char16_t(byte);
        }
        return t;
    }();
    return table;
}

} // namespace

QString FileText::decode(QByteArray bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    // Stateless: a sequence cut off by the end of the file is an error, not one still to come
    // (a Windows-1251 file may well end in such a byte).
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1251("windows-1251");
    if (cp1251.isValid())
        return cp1251.decode(bytes);
    return QString::fromLatin1(bytes);
}

QByteArrayView FileText::textPart(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul >= 0 ? bytes.first(nul) : bytes;
}

QChar* FileText::decodeUtf8(QByteArrayView line, QChar* out)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return utf8.appendToBuffer(out, line);
}

const char16_t* FileText::cp1251()
{
    return cp1251Table().data();
}
