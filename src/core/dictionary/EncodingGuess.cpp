/*
 * Guesses how a dictionary was encoded by reading its lines under several candidate encodings and
 * scoring how Russian each result looks. UTF-16 is tested first, on the byte pairs. Otherwise the
 * lines with high bytes are counted as valid UTF-8 or not, which settles the base guess and the
 * candidates to weigh against it; one of these wins only by a clear margin. The resulting Guess
 * then goes back into meant() to read single lines, or into toUtf8() and makeUtf8() to convert
 * UTF-16 bytes.
 */
#include "core/dictionary/EncodingGuess.h"

#include "core/text/FileText.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Encoding = EncodingGuess::Encoding;
using ReadAs = EncodingGuess::ReadAs;

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Calls lineFound(QByteArrayView) for each line of the text, by the game's rule: CR LF, CR
// and LF end a line; a last line without an end counts unless it is empty.
template <typename LineFound> void forEachLine(QByteArrayView text, LineFound&& lineFound)
{
    // The callback returns false to stop the walk. For "a", CR LF, LF, "b" it gets "a", an empty
    // line and "b": the LF of a CR LF is skipped together with its CR.
    const char* p = text.begin();
    const char* const end = text.end();
    while (p != end) {
        const char* const lineEnd = std::find_if(p, end, isLineEnd);
        if (!lineFound(QByteArrayView(p, lineEnd)) || lineEnd == end)
            return;
        p = lineEnd + 1;
        if (*lineEnd == '\r' && p != end && *p == '\n')
            ++p;
    }
}

bool hasHighByte(QByteArrayView line)
{
    return std::any_of(line.begin(), line.end(), [](char c) { return uchar(c) >= 0x80; });
}

QString gameReading(QByteArrayView line)
{
    // One UTF-16 unit per byte is room enough: UTF-8 spends at least one byte on each unit, and
    // Windows-1251 exactly one.
    QString text(line.size(), Qt::Uninitialized);
    QChar* const out = FileText::decodeLines(line, text.data(), [](const QChar*, const QChar*) {});
    text.truncate(out - text.constData());
    return text;
}

QString fromTable(QByteArrayView bytes, const char16_t* table)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes)
        *out++ = QChar(table[uchar(c)]);
    return text;
}

const std::array<char16_t, 256>& koi8rTable()
{
    static const std::array<char16_t, 256> table = [] {
        // The upper half as RFC 1489 gives it.
        static const char16_t upper[128] = { 0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524,
            0x252C, 0x2534, 0x253C, 0x2580, 0x2584, 0x2588, 0x258C, 0x2590, 0x2591, 0x2592, 0x2593, 0x2320,
            0x25A0, 0x2219, 0x221A, 0x2248, 0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7,
            0x2550, 0x2551, 0x2552, 0x0451, 0x2553, 0x2554, 0x2555, 0x2556, 0x2557, 0x2558, 0x2559, 0x255A,
            0x255B, 0x255C, 0x255D, 0x255E, 0x255F, 0x2560, 0x2561, 0x0401, 0x2562, 0x2563, 0x2564, 0x2565,
            0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x00A9, 0x044E, 0x0430, 0x0431, 0x0446,
            0x0434, 0x0435, 0x0444, 0x0433, 0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,
            0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432, 0x044C, 0x044B, 0x0437, 0x0448,
            0x044D, 0x0449, 0x0447, 0x044A, 0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,
            0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x042F, 0x0420, 0x0421,
            0x0422, 0x0423, 0x0416, 0x0412, 0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A };
        std::array<char16_t, 256> t {};
        for (int byte = 0; byte < 128; ++byte)
            t[size_t(byte)] = char16_t(byte);
        for (int byte = 128; byte < 256; ++byte)
            t[size_t(byte)] = upper[byte - 128];
        return t;
    }();
    return table;
}

// Windows-1252's bytes 0x80 to 0x9F; 0 where it has none (a Latin-1 reading gives the
// control character of that number there, taken back as such).
constexpr char16_t Windows1252Low[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

// The byte a code page gives a character, 0 when it has none: what a text read in that
// code page was made of.
class ReverseCodePage
{
public:
    // The table has a slot for each of the 65536 UTF-16 units, so at() needs no range check. Only
    // bytes from 0x80 up are entered, which leaves 0 free to mean "none"; ASCII must be handled
    // before asking.
    explicit ReverseCodePage(ReadAs page)
        : m_bytes(0x10000, 0)
    {
        if (page == ReadAs::Windows1251) {
            const char16_t* const table = FileText::cp1251();
            for (int byte = 0x80; byte < 0x100; ++byte) {
                if (table[byte] != QChar::ReplacementCharacter)
                    m_bytes[table[byte]] = uchar(byte);
            }
            // The one byte Windows-1251 leaves unused, as an editor shows it.
            if (m_bytes[0x98] == 0)
                m_bytes[0x98] = 0x98;
            // An undefined byte may also have been saved as U+FFFD. Byte 0x98 matters because
            // UTF-8 text contains it: И is D0 98.
            m_bytes[QChar::ReplacementCharacter] = 0x98;
        } else {
            // The Latin-1 characters come first and the Windows-1252 ones are added beside them,
            // so U+0093 and U+201C both lead back to byte 0x93.
            for (int byte = 0x80; byte < 0x100; ++byte)
                m_bytes[size_t(byte)] = uchar(byte);
            for (int byte = 0x80; byte < 0xA0; ++byte) {
                if (Windows1252Low[byte - 0x80] != 0)
                    m_bytes[Windows1252Low[byte - 0x80]] = uchar(byte);
            }
        }
    }
    uchar at(QChar c) const { return m_bytes[c.unicode()]; }

private:
    std::vector<uchar> m_bytes;
};

const ReverseCodePage& reverse(ReadAs page)
{
    // Both tables are built on the first call and kept, 64 KiB each.
    static const ReverseCodePage windows1251(ReadAs::Windows1251);
    static const ReverseCodePage windows1252(ReadAs::Windows1252);
    return page == ReadAs::Windows1251 ? windows1251 : windows1252;
}

// The line as the guess reads it; nothing when the line cannot have been written so.
std::optional<QString> readLine(const EncodingGuess::Guess& guess, QByteArrayView line)
{
    // ASCII reads the same under each candidate, so no table is needed and such a line cannot
    // fail.
    if (!hasHighByte(line))
        return QString::fromLatin1(line);
    if (guess.resaved == ReadAs::Nothing) {
        // Even under a KOI8-R guess, a line that is valid UTF-8 keeps the game's reading, so the
        // UTF-8 lines of a mixed file survive.
        if (guess.encoding == Encoding::Koi8R && !line.isValidUtf8())
            return fromTable(line, EncodingGuess::koi8r());
        return gameReading(line);
    }
    // A resaved text was misread in one code page and then stored as UTF-8. Undoing that takes
    // each character back to its byte, then decodes the bytes as first written. For UTF-8 misread
    // as Windows-1251, "Рё" (D0 A0 D1 91) goes back to D0 B8, which is "и".
    if (!line.isValidUtf8())
        return std::nullopt;
    const QString read = QString::fromUtf8(line);
    const ReverseCodePage& page = reverse(guess.resaved);
    // Each character yields exactly one byte, so the buffer is full when the loop ends without a
    // failure.
    QByteArray bytes(read.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar c : read) {
        if (c.unicode() < 0x80) {
            *out++ = char(c.unicode());
            continue;
        }
        const uchar byte = page.at(c);
        if (byte == 0)
            return std::nullopt;
        *out++ = char(byte);
    }
    switch (guess.encoding) {
    case Encoding::Koi8R:
        return fromTable(bytes, EncodingGuess::koi8r());
    case Encoding::Windows1251:
        return fromTable(bytes, FileText::cp1251());
    default:
        // Bytes that do not form UTF-8 show that this line was not UTF-8 misread in that code
        // page.
        if (!QByteArrayView(bytes).isValidUtf8())
            return std::nullopt;
        return QString::fromUtf8(bytes);
    }
}

// Russian letters by frequency, in natural logarithms, а to я; ё apart.
double letterWeight(char16_t lower)
{
    // The logarithms are negative, and the rarer the letter the lower: о weighs about -2.2, ъ
    // about -7.8.
    static const std::array<double, 33> weights = [] {
        // Per thousand letters of Russian prose, а to я.
        const double perThousand[32] = { 80.1, 15.9, 45.4, 17.0, 29.8, 84.5, 9.4, 16.5, 73.5, 12.1, 34.9,
            44.0, 32.1, 67.0, 109.7, 28.1, 47.3, 54.7, 62.6, 26.2, 2.6, 9.7, 4.8, 14.4, 7.3, 3.6, 0.4, 19.0,
            17.4, 3.2, 6.4, 20.1 };
        std::array<double, 33> w {};
        for (int i = 0; i < 32; ++i)
            w[size_t(i)] = std::log(perThousand[i] / 1000.0);
        w[32] = std::log(2.0 / 1000.0); // ё, written more often in dictionaries than in prose
        return w;
    }();
    // The argument must be а to я or ё, or the index leaves the table. ё (U+0451) does not follow
    // я directly, hence its own slot, 32.
    return lower == u'ё' ? weights[32] : weights[size_t(lower - u'а')];
}

bool isRussianLower(char16_t c)
{
    return (c >= u'а' && c <= u'я') || c == u'ё';
}

bool isRussianUpper(char16_t c)
{
    return (c >= u'А' && c <= u'Я') || c == u'Ё';
}

// Looks like UTF-16: nearly every unit a character that Russian or English text holds.
std::optional<bool> utf16Endianness(QByteArrayView bytes, bool* byteOrderMark)
{
    // On this early return *byteOrderMark is left as the caller set it.
    if (bytes.size() < 4)
        return std::nullopt;
    const auto b0 = uchar(bytes[0]);
    const auto b1 = uchar(bytes[1]);
    *byteOrderMark = (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF);
    // At most the first 64 KiB are examined.
    const qsizetype units = std::min<qsizetype>(bytes.size() / 2, 32768);
    const auto plausible = [](char16_t u) {
        return u == 0x09 || u == 0x0A || u == 0x0D || (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF)
            || (u >= 0x400 && u <= 0x4FF) || (u >= 0x2010 && u <= 0x2027) || (u >= 0x2030 && u <= 0x203A)
            || u == 0x2116 || u == 0xFEFF;
    };
    for (const bool bigEndian : { false, true }) {
        // A mark settles the byte order, so only that order is tested; without one, little-endian
        // is tried first.
        if (*byteOrderMark && (b0 == 0xFE) != bigEndian)
            continue;
        qsizetype good = 0;
        qsizetype common = 0; // ASCII and Cyrillic
        for (qsizetype i = 0; i < units; ++i) {
            const auto lo = uchar(bytes[2 * i + (bigEndian ? 1 : 0)]);
            const auto hi = uchar(bytes[2 * i + (bigEndian ? 0 : 1)]);
            const auto unit = char16_t(hi << 8 | lo);
            good += plausible(unit);
            common += hi == 0x00 || hi == 0x04;
        }
        // Without a mark, 1000 units need 950 plausible ones, with a mark 800; either way 500 must
        // have the high byte 00 or 04. Plain ASCII fails: "ab" taken as one unit is U+6261 or
        // U+6162, neither of them plausible.
        if (good * 100 >= units * (*byteOrderMark ? 80 : 95) && common * 2 >= units)
            return bigEndian;
    }
    return std::nullopt;
}

} // namespace

const char16_t* EncodingGuess::koi8r()
{
    return koi8rTable().data();
}

// Adds up a log-likelihood for the characters beyond ASCII and adds their number to *weighed
// without resetting it, so that a caller can gather many lines and divide at the end. Each weighed
// character lowers the sum, so only averages can be compared, not sums of texts of different
// length.
double EncodingGuess::russianScore(QStringView text, qsizetype* weighed)
{
    const auto isAsciiLetter
        = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    double score = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80)
            continue;
        ++*weighed;
        const char16_t before = i > 0 ? text.at(i - 1).unicode() : 0;
        const char16_t after = i + 1 < text.size() ? text.at(i + 1).unicode() : 0;
        // Beside a Latin letter: a Latin word's own letter is likely, a Cyrillic one is not.
        const bool inLatinWord = isAsciiLetter(before) || isAsciiLetter(after);
        if (isRussianLower(c) || isRussianUpper(c)) {
            score += letterWeight(isRussianLower(c) ? c : QChar(c).toLower().unicode());
            // KOI8-R read as Windows-1251 turns small letters into capitals, and these penalties
            // expose it. "да" scores about -6.0, "дА" about -9.0.
            if (isRussianUpper(c) && isRussianLower(before))
                score -= 3; // a capital after a small letter
            else if (isRussianUpper(c) && isRussianUpper(before))
                score -= 0.5; // words in capitals are fewer than words in small letters
            if (inLatinWord)
                score -= 6;
        } else if (inLatinWord && c >= 0xC0 && c <= 0x17F && QChar(c).isLetter()) {
            score -= 4; // é in café
        } else if (c == 0xA0 || c == u'«' || c == u'»' || c == u'—' || c == u'–' || c == u'№' || c == u'’'
            || c == u'…') {
            score -= 5;
        } else {
            // Lower than the rarest letter, so box-drawing characters and stray symbols count
            // heavily against a reading.
            score -= 9;
        }
    }
    return score;
}

EncodingGuess::Guess EncodingGuess::of(QByteArrayView bytes)
{
    Guess base;
    if (const std::optional<bool> bigEndian = utf16Endianness(bytes, &base.byteOrderMark)) {
        base.encoding = Encoding::Utf16;
        base.bigEndian = *bigEndian;
        return base;
    }
    // The mark may have been noted although the bytes then failed the UTF-16 test.
    base.byteOrderMark = false;
    const QByteArrayView text = FileText::textPart(bytes);
    forEachLine(text, [&](QByteArrayView line) {
        if (hasHighByte(line))
            ++(line.isValidUtf8() ? base.utf8Lines : base.eightBitLines);
        return true;
    });
    base.encoding = base.eightBitLines == 0 ? Encoding::Utf8
        : base.utf8Lines == 0               ? Encoding::Windows1251
                                            : Encoding::Mixed;
    // A file of pure ASCII ends here as UTF-8, as there is nothing to weigh.
    if (base.utf8Lines + base.eightBitLines == 0)
        return base;

    // The base must stay at index 0: the margin below is measured against weights[0].
    std::vector<Guess> candidates { base };
    const auto add = [&](Encoding encoding, ReadAs resaved) {
        Guess other = base;
        other.encoding = encoding;
        other.resaved = resaved;
        candidates.push_back(other);
    };
    // Resaved readings need valid UTF-8, so they are tried only when no line breaks it; otherwise
    // the one rival is plain KOI8-R.
    if (base.eightBitLines == 0) {
        add(Encoding::Utf8, ReadAs::Windows1251);
        add(Encoding::Koi8R, ReadAs::Windows1251);
        add(Encoding::Utf8, ReadAs::Windows1252);
        add(Encoding::Windows1251, ReadAs::Windows1252);
        add(Encoding::Koi8R, ReadAs::Windows1252);
    } else {
        add(Encoding::Koi8R, ReadAs::Nothing);
    }
    struct Weight
    {
        double score = 0;
        qsizetype weighed = 0;
        qsizetype failed = 0;
    };
    std::vector<Weight> weights(candidates.size());
    // Enough lines to tell, not the whole of a large file.
    qsizetype lines = 0;
    forEachLine(text, [&](QByteArrayView line) {
        // In a file with eight-bit lines, the valid UTF-8 ones read the same under both candidates
        // and would only blur the difference.
        if (!hasHighByte(line) || (base.eightBitLines > 0 && line.isValidUtf8()))
            return true;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (const std::optional<QString> read = readLine(candidates[i], line))
                weights[i].score += russianScore(*read, &weights[i].weighed);
            else
                ++weights[i].failed;
        }
        return ++lines < 20000;
    });
    // The worst a character can score is about -17, so -100 puts a reading with nothing weighed
    // below any other.
    const auto average = [](const Weight& w) { return w.weighed > 0 ? w.score / double(w.weighed) : -100.0; };
    size_t best = 0;
    // Of 100 lines weighed, 5 may fail; a sixth rules the candidate out.
    for (size_t i = 1; i < candidates.size(); ++i) {
        // Nearly every line must read so, and clearly better than the game reads it: the
        // fewer the letters, the clearer.
        if (weights[i].failed * 20 > lines || weights[i].weighed < 3)
            continue;
        // With 4 characters weighed the lead must be 1.0 per character; from 16 on, 0.25 is
        // enough. The lead is taken over the base, not over the best candidate so far.
        const double margin = std::max(0.25, 4.0 / double(weights[i].weighed));
        if (average(weights[i]) > average(weights[best])
            && average(weights[i]) - average(weights[0]) >= margin)
            best = i;
    }
    return candidates[best];
}

QString EncodingGuess::meant(const Guess& guess, QByteArrayView line)
{
    // For UTF-16 the line is expected from text already converted to UTF-8; raw UTF-16 bytes are
    // not decoded here.
    if (guess.encoding == Encoding::Utf16)
        return gameReading(line);
    if (std::optional<QString> read = readLine(guess, line))
        return std::move(*read);
    // The guess tolerates a few lines that do not fit it, and these fall back to the game's
    // reading.
    return gameReading(line);
}

QByteArray EncodingGuess::toUtf8(const Guess& guess, QByteArrayView bytes)
{
    // One decoder serves all pieces and keeps its state between them, so a surrogate pair divided
    // by a piece boundary is still joined.
    QStringDecoder decoder(guess.bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    QByteArray text;
    text.reserve(bytes.size());
    // A piece at a time: the whole text as UTF-16 would be held twice.
    constexpr qsizetype Piece = qsizetype(1) << 20;
    for (qsizetype at = 0; at < bytes.size(); at += Piece)
        text += QString(decoder.decode(bytes.sliced(at, std::min(Piece, bytes.size() - at)))).toUtf8();
    // ASCII text takes half the bytes reserved; the spare memory is given back.
    text.squeeze();
    return text;
}

namespace {

// Walks a UTF-16 text as code points: calls found(code, bytesTaken) for each, with
// U+FFFD for a lone surrogate; a last odd byte is no character.
template <typename Found> void forEachCodePoint(QByteArrayView bytes, bool bigEndian, Found&& found)
{
    // The callback returns false to end the walk early.
    const qsizetype units = bytes.size() / 2;
    const auto unitAt = [&](qsizetype i) {
        const auto first = uchar(bytes[2 * i]);
        const auto second = uchar(bytes[2 * i + 1]);
        return bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    };
    for (qsizetype i = 0; i < units;) {
        const char16_t unit = unitAt(i);
        if (QChar::isHighSurrogate(unit) && i + 1 < units && QChar::isLowSurrogate(unitAt(i + 1))) {
            if (!found(QChar::surrogateToUcs4(unit, unitAt(i + 1)), 4))
                return;
            i += 2;
        } else {
            if (!found(QChar::isSurrogate(unit) ? char32_t(QChar::ReplacementCharacter) : char32_t(unit), 2))
                return;
            ++i;
        }
    }
}

// Must agree with the branches that write the bytes in makeUtf8(), since the fit is judged by
// these lengths.
qsizetype utf8Length(char32_t code)
{
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

} // namespace

void EncodingGuess::makeUtf8(const Guess& guess, QByteArray& bytes)
{
    // First, whether every character's UTF-8 fits where its UTF-16 was read from.
    qsizetype read = 0;
    qsizetype written = 0;
    bool first = true;
    bool fits = true;
    forEachCodePoint(bytes, guess.bigEndian, [&](char32_t code, qsizetype taken) {
        read += taken;
        // Only a mark at the very start is dropped; a later U+FEFF is kept as text. The exchange
        // stands first in the condition so that it runs for each character.
        if (!std::exchange(first, false) || code != 0xFEFF)
            written += utf8Length(code);
        // Checked after each character, not just at the end: a write that overtakes the reading
        // would destroy units not yet read. "ab—" needs 5 bytes of 6 and fits, while a leading "—"
        // without a mark needs 3 of 2 and does not.
        fits = written <= read;
        return fits;
    });
    if (!fits) {
        bytes = toUtf8(guess, bytes);
        return;
    }
    // Then the same walk, writing each character over the bytes already read.
    char* const buffer = bytes.data();
    // This view looks into the very buffer being overwritten. The call to data() has already
    // detached it, so other QByteArrays that shared the bytes keep theirs.
    const QByteArrayView source(buffer, bytes.size());
    qsizetype at = 0;
    first = true;
    // The character is decoded before the callback runs, so overwriting its own bytes does no
    // harm.
    forEachCodePoint(source, guess.bigEndian, [&](char32_t code, qsizetype) {
        if (std::exchange(first, false) && code == 0xFEFF)
            return true;
        char* o = buffer + at;
        // и (U+0438) takes the two-byte branch and becomes D0 B8.
        if (code < 0x80) {
            *o++ = char(code);
        } else if (code < 0x800) {
            *o++ = char(0xC0 | (code >> 6));
            *o++ = char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *o++ = char(0xE0 | (code >> 12));
            *o++ = char(0x80 | ((code >> 6) & 0x3F));
            *o++ = char(0x80 | (code & 0x3F));
        } else {
            *o++ = char(0xF0 | (code >> 18));
            *o++ = char(0x80 | ((code >> 12) & 0x3F));
            *o++ = char(0x80 | ((code >> 6) & 0x3F));
            *o++ = char(0x80 | (code & 0x3F));
        }
        at = o - buffer;
        return true;
    });
    // Cuts off the leftover UTF-16 bytes behind the text, a last odd byte included.
    bytes.truncate(at);
}
