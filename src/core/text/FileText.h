#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>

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
    // Decodes a text whose lines may differ in encoding: a line that is valid UTF-8 is
    // read as UTF-8, any other as Windows-1251; lines of plain ASCII read the same either
    // way. CR LF, CR and LF end a line; a last line without an end counts unless it is
    // empty. Writes at most text.size() characters from out, calls lineDone(begin, end)
    // with the characters of each line in turn and returns the end of what it wrote.
    template <typename LineDone>
    static QChar* decodeLines(QByteArrayView text, QChar* out, LineDone&& lineDone);

    // Windows-1251 as the platform's converter decodes it, indexed by byte.
    static const char16_t* cp1251();

private:
    // Decodes the rest of a line, from `from` to its end (a line break or the end of the
    // text), as UTF-8 in one pass, checking as it goes. Returns where the line ends, with
    // out advanced past what it wrote; nullptr, with out as it was, when the rest is no
    // valid UTF-8. A byte-order mark that opens the line is dropped, as a decoder drops
    // the one that opens its text.
    static const char* decodeUtf8Rest(const char* from, const char* end, bool lineStart, QChar*& out);
};

template <typename LineDone>
QChar* FileText::decodeLines(QByteArrayView text, QChar* out, LineDone&& lineDone)
{
    // One pass: ASCII is copied until the first byte beyond it, which decides the rest
    // of its line. Only a line whose first such byte opens a UTF-8 sequence is read on as
    // UTF-8, and read again as Windows-1251 when it turns out not to be valid UTF-8.
    const char16_t* const table = cp1251();
    const char* p = text.begin();
    const char* const end = text.end();
    const char* lineBegin = p;
    QChar* lineOut = out;
    const auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
    while (p != end) {
        const auto byte = uchar(*p);
        if (byte < 0x80 && !isEnd(char(byte))) {
            *out++ = QChar(char16_t(byte));
            ++p;
            continue;
        }
        if (byte >= 0x80) {
            const bool opensSequence
                = byte >= 0xC2 && byte <= 0xF4 && p + 1 != end && (uchar(p[1]) & 0xC0) == 0x80;
            if (opensSequence) {
                if (const char* lineEnd = decodeUtf8Rest(p, end, p == lineBegin, out)) {
                    p = lineEnd;
                    continue;
                }
            }
            for (; p != end && !isEnd(*p); ++p)
                *out++ = QChar(table[uchar(*p)]);
            continue;
        }
        lineDone(lineOut, out);
        ++p;
        if (byte == '\r' && p != end && *p == '\n')
            ++p;
        lineBegin = p;
        lineOut = out;
    }
    if (lineBegin != end)
        lineDone(lineOut, out);
    return out;
}
