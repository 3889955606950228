/*
 * Decodes bytes of unknown encoding in two ways. decode judges a text as a whole: UTF-8 when that
 * gives no error, else Windows-1251. decodeUtf8Rest serves the header's decodeLines, which tries
 * it on the rest of a line and, on nullptr, reads the same bytes again through the table that
 * cp1251 returns.
 */
#include "core/text/FileText.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Windows-1251 as the platform's converter decodes it, one byte at a time (it is a
// single-byte code page); Latin-1 where the platform has no such converter.
const std::array<char16_t, 256>& cp1251Table()
{
    // Built on first use and kept for the life of the program, so the pointer cp1251 hands out
    // stays valid.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t {};
        QStringDecoder cp1251("windows-1251");
        for (int byte = 0; byte < 256; ++byte) {
            const char c = char(byte);
            const QString decoded = cp1251.isValid() ? cp1251.decode(QByteArrayView(&c, 1)) : QString();
            // A byte that does not decode to exactly one UTF-16 unit keeps its own value, so each
            // of the 256 entries is filled.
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
    // Declared as QString, not auto: the decoder converts only when its result becomes a string,
    // and hasError must be asked after that.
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

const char* FileText::decodeUtf8Rest(const char* from, const char* end, bool lineStart, QChar*& out)
{
    // Writing goes through a copy of out, stored back only on success; after nullptr the caller
    // starts again from the old out and overwrites what was written here.
    QChar* o = out;
    const auto* p = reinterpret_cast<const uchar*>(from);
    const auto* const e = reinterpret_cast<const uchar*>(end);
    const auto continuation = [](uchar b) { return (b & 0xC0) == 0x80; };
    bool first = lineStart;
    while (p != e) {
        const uchar b = *p;
        if (b < 0x80) {
            if (b == '\r' || b == '\n')
                break;
            *o++ = QChar(char16_t(b));
            ++p;
            first = false;
            continue;
        }
        char32_t code;
        if (b >= 0xC2 && b <= 0xDF) {
            // The length is checked first, so p[1] is never read past the end.
            if (e - p < 2 || !continuation(p[1]))
                return nullptr;
            // Bytes D0 96 give 0x10 << 6 | 0x16 = 0x416, "Ж".
            code = char32_t(b & 0x1F) << 6 | (p[1] & 0x3F);
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (e - p < 3 || !continuation(p[1]) || !continuation(p[2]))
                return nullptr;
            // No overlong forms, no surrogates.
            if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] > 0x9F))
                return nullptr;
            code = char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            p += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (e - p < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3]))
                return nullptr;
            // No overlong forms, nothing beyond U+10FFFF.
            if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F))
                return nullptr;
            code = char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6
                | (p[3] & 0x3F);
            p += 4;
        } else {
            // A stray continuation byte, C0 or C1 (overlong ASCII), or F5 and above.
            return nullptr;
        }
        // first is cleared by whatever character comes first, so only a mark that opens the line
        // is dropped.
        if (std::exchange(first, false) && code == 0xFEFF)
            continue;
        // Two units for a four-byte sequence: the output never outgrows the input.
        if (code >= 0x10000) {
            *o++ = QChar(QChar::highSurrogate(code));
            *o++ = QChar(QChar::lowSurrogate(code));
        } else {
            *o++ = QChar(char16_t(code));
        }
    }
    out = o;
    return reinterpret_cast<const char*>(p);
}

const char16_t* FileText::cp1251()
{
    return cp1251Table().data();
}
