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

QChar* decodeCp1251(QByteArrayView bytes, QChar* out)
{
    const std::array<char16_t, 256>& table = cp1251Table();
    for (const char c : bytes)
        *out++ = QChar(table[uchar(c)]);
    return out;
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

QChar* FileText::decodeLine(QByteArrayView line, QChar* out)
{
    // Read as Windows-1251 while looking for the first byte beyond ASCII; only a line
    // whose first such byte opens a UTF-8 sequence is checked further and, when it is
    // valid UTF-8 throughout, read again as UTF-8.
    const std::array<char16_t, 256>& table = cp1251Table();
    QChar* const start = out;
    const char* const end = line.end();
    for (const char* p = line.begin(); p != end; ++p) {
        const auto byte = uchar(*p);
        if (byte >= 0x80) {
            const bool opensSequence
                = byte >= 0xC2 && byte <= 0xF4 && p + 1 != end && (uchar(p[1]) & 0xC0) == 0x80;
            if (opensSequence && QByteArrayView(p, end).isValidUtf8()) {
                QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
                return utf8.appendToBuffer(start, line);
            }
            return decodeCp1251(QByteArrayView(p, end), out);
        }
        *out++ = QChar(table[byte]);
    }
    return out;
}
