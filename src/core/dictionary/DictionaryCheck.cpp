/*
 * Checks dictionary files and prints, in Russian, what the game would misread and what a player
 * could not answer, with shell commands that repair a wrong encoding or a hunspell list. run picks
 * the paths, checkFile reads one file, check examines its bytes and describe turns the result into
 * text. check goes over the same bytes in several passes: one sizes the duplicate table, one looks
 * at the layout of the file, one examines every line, and a last one numbers the first lines of
 * duplicates. They all share one Report, filled through Findings, which counts every problem but
 * limits the texts it keeps.
 */
#include "core/dictionary/DictionaryCheck.h"

#include "core/dictionary/DictionaryEntry.h"
#include "core/dictionary/DictionaryFile.h"
#include "core/dictionary/DictionaryText.h"
#include "core/dictionary/DistinctWords.h"
#include "core/platform/ProgramPlaces.h"
#include "core/platform/RegularFile.h"
#include "core/text/FileText.h"
#include "core/text/KeyboardLayout.h"
#include "core/text/TextRules.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using Kind = DictionaryCheck::Kind;
using Encoding = EncodingGuess::Encoding;
using ReadAs = EncodingGuess::ReadAs;

// ASCII letters only. An accented letter such as «é» is still a letter to checkScripts and keeps
// its run going, but it counts for neither script.
bool isLatinLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Goes by script rather than by a range of codes, so «ё» counts, as do Cyrillic letters outside
// the Russian alphabet.
bool isCyrillicLetter(QChar c)
{
    return c.script() == QChar::Script_Cyrillic && c.isLetter();
}

// A character that changes how a terminal or the chat shows the text around it.
bool isHidden(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Sees one UTF-16 unit at a time, so either half of a surrogate pair is hidden here even when the
// whole character is visible. Where that matters, join the pair first and call the char32_t
// overload, as visible does.
bool isHidden(QChar c)
{
    return isHidden(char32_t(c.unicode()));
}

// A character the 8-bit decoding made of a byte no text can hold: the replacement
// character, or a control character of the range that Windows-1251 leaves unused.
bool isInvalidByte(QChar c, bool eightBit)
{
    // The range test holds only for 8-bit lines. In a line decoded as UTF-8 the same codes are
    // real control characters, and checkEntry reports them as such instead.
    return c == QChar::ReplacementCharacter || (eightBit && c.unicode() >= 0x80 && c.unicode() <= 0x9F);
}

// Pads to four hexadecimal digits and lets longer codes grow: a tab gives U+0009, code 0x1F600
// gives U+1F600.
QString codePoint(char32_t code)
{
    return QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
}

// A text shown in a finding: visible, and cut short when it would fill the screen.
QString quoted(QStringView text)
{
    // The limit is applied before hidden characters are spelled out, so the text shown can be
    // longer than 60: each hidden character grows to something like <U+0007>.
    constexpr qsizetype Longest = 60;
    if (text.size() > Longest)
        return u'«' + DictionaryCheck::visible(text.first(Longest)) + QStringLiteral("…»");
    return u'«' + DictionaryCheck::visible(text) + u'»';
}

QString quotedChar(QChar c)
{
    return quoted(QStringView(&c, 1));
}

// These names also go into the iconv commands that check builds, so a name of a single encoding
// must stay one that iconv accepts.
QString encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Windows1251:
        return QStringLiteral("Windows-1251");
    case Encoding::Koi8R:
        return QStringLiteral("KOI8-R");
    case Encoding::Utf16:
        return QStringLiteral("UTF-16");
    case Encoding::Mixed:
        break;
    }
    return QStringLiteral("UTF-8 и Windows-1251");
}

// Any value but Windows1251 comes out as Windows-1252, ReadAs::Nothing included, so call this and
// iconvName only after testing that the text was resaved.
QString readAsName(ReadAs page)
{
    return page == ReadAs::Windows1251 ? QStringLiteral("Windows-1251") : QStringLiteral("Windows-1252");
}

QString iconvName(ReadAs page)
{
    return page == ReadAs::Windows1251 ? QStringLiteral("WINDOWS-1251") : QStringLiteral("WINDOWS-1252");
}

// The encoding as the header line names it.
QString guessName(const EncodingGuess::Guess& guess)
{
    // The resaved case goes first because guess.encoding then names the bytes under the extra
    // layer, not those in the file. Tested later, a KOI8-R text resaved as UTF-8 would be
    // announced as plain KOI8-R.
    if (guess.resaved != ReadAs::Nothing) {
        if (guess.encoding == Encoding::Utf8)
            return QStringLiteral("UTF-8, декодированный дважды (прочитан как %1 и снова сохранен в UTF-8)")
                .arg(readAsName(guess.resaved));
        return QStringLiteral("%1, прочитанный как %2 и сохраненный в UTF-8")
            .arg(encodingName(guess.encoding), readAsName(guess.resaved));
    }
    if (guess.encoding == Encoding::Utf16)
        return QStringLiteral("UTF-16%1 %2")
            .arg(guess.bigEndian ? QStringLiteral("BE") : QStringLiteral("LE"),
                guess.byteOrderMark ? QStringLiteral("с меткой порядка байтов")
                                    : QStringLiteral("без метки порядка байтов"));
    if (guess.encoding == Encoding::Mixed)
        return QStringLiteral("смешанная, по строкам: %1 в UTF-8, %2 в Windows-1251")
            .arg(guess.utf8Lines)
            .arg(guess.eightBitLines);
    return encodingName(guess.encoding);
}

// The file's name in a command the player can paste: as it is when the shell reads it so.
QString shellName(const QString& path)
{
    const QString name = QDir::toNativeSeparators(path);
    // Letters of every script pass, so a Russian file name needs no quotes. A space, a quote, a
    // dollar sign or a backslash makes the name take the quoted form below.
    const bool plain
        = !name.isEmpty() && !name.startsWith(u'-') && std::all_of(name.begin(), name.end(), [](QChar c) {
              return c.isLetterOrNumber() || c == u'/' || c == u'.' || c == u'_' || c == u'-' || c == u'+'
                  || c == u',' || c == u'@' || c == u'%' || c == u':';
          });
    if (plain)
        return name;
    // A name with hidden characters cannot be pasted as it looks, so a placeholder word stands in
    // the command for the player to replace.
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return isHidden(c); }))
        return QStringLiteral("ФАЙЛ");
    QString escaped = name;
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    escaped.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + escaped + u'\'';
}

// Rewrites the file in place through the given filter, one line of the shell.
QString rewriteCommand(const QString& path, const QString& filterOfFile, const QString& filterAfter = {})
{
    const QString name = shellName(path);
    QString shown = name;
    // The suffix has to land inside the quotes: 'my words.txt' becomes 'my words.txt.new', while a
    // plain words.txt just gets .new at its end. A plain name cannot end in a quote, so the last
    // character tells the two forms apart.
    if (name.endsWith(u'\''))
        shown.chop(1);
    const QString fresh = name.endsWith(u'\'') ? QString(shown + QStringLiteral(".new'"))
                                               : QString(name + QStringLiteral(".new"));
    // The shell empties the target of > before the filter starts, so the output goes to a new
    // file, and mv replaces the old one only if the last filter succeeded. For example: iconv -f
    // KOI8-R -t UTF-8 words.txt > words.txt.new && mv words.txt.new words.txt. All four values go
    // in with one arg call, so a percent sign in the file name is not taken for a place marker.
    return QStringLiteral("%1 %2%3 > %4 && mv %4 %2")
        .arg(filterOfFile, name,
            filterAfter.isEmpty() ? QString() : QString(QStringLiteral(" | ") + filterAfter), fresh);
}

// What a finding of each kind is, for the count of those not shown one by one.
QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::OtherEncodingLine:
        return QStringLiteral("строки в другой кодировке");
    case Kind::TooLongLine:
        return QStringLiteral("слишком длинные строки");
    case Kind::InvalidByte:
        return QStringLiteral("недопустимые байты");
    case Kind::ControlCharacter:
        return QStringLiteral("управляющие знаки");
    case Kind::EmptyLine:
        return QStringLiteral("пустые строки");
    case Kind::AsteriskFirst:
        return QStringLiteral("«*» без слова");
    case Kind::BlankWord:
        return QStringLiteral("слова из одних пробелов");
    case Kind::EmptyExplanation:
        return QStringLiteral("пустые пояснения");
    case Kind::SpaceAround:
        return QStringLiteral("пробелы по краям слов");
    case Kind::LatinInRussian:
        return QStringLiteral("латинские буквы в русских словах");
    case Kind::RussianInLatin:
        return QStringLiteral("русские буквы в латинских словах");
    case Kind::Untypable:
        return QStringLiteral("знаки, которых нет на раскладках");
    case Kind::Tab:
        return QStringLiteral("табуляции в словах");
    case Kind::TooLongWord:
        return QStringLiteral("слова длиннее 50 букв");
    case Kind::Duplicate:
        return QStringLiteral("повторы слов");
    // The remaining kinds concern the file as a whole or its reading, so one common name serves
    // them all.
    default:
        return QStringLiteral("замечания о файле");
    }
}

// Findings as they come: every one counted, the first of each kind kept with its text.
class Findings
{
public:
    // Keeps a reference to the report, which must outlive this object.
    explicit Findings(DictionaryCheck::Report& report)
        : m_report(report)
    {
    }
    // Counts a finding; the text is made only for one that is kept.
    template <typename MakeText> void add(Kind kind, qsizetype line, MakeText&& makeText)
    {
        // The count goes up whether or not the finding is kept; describe later works out from it
        // how many were left unshown. makeText runs before add returns, so callers may capture
        // locals by reference.
        if (m_report.counts[size_t(kind)]++ < DictionaryCheck::KeptPerKind)
            m_report.findings.append({ line, makeText(), QString(), kind });
    }
    // Ignores the limit on kept findings. check calls it at most once for each kind it passes, so
    // the list stays short all the same.
    void addWithFix(Kind kind, qsizetype line, const QString& text, const QString& fix)
    {
        ++m_report.counts[size_t(kind)];
        m_report.findings.append({ line, text, fix, kind });
    }

private:
    DictionaryCheck::Report& m_report;
};

// Letters of one script inside a word written in the other: a word of both scripts cannot
// be typed on either layout. The script of most of its letters is taken as the one meant.
void checkScripts(QStringView word, qsizetype line, Findings& found)
{
    // Each unbroken run of letters is judged alone, so «USB-кабель» gives one Latin run and one
    // Cyrillic run and no finding.
    qsizetype begin = 0;
    while (begin < word.size()) {
        if (!word.at(begin).isLetter()) {
            ++begin;
            continue;
        }
        qsizetype end = begin;
        qsizetype latin = 0;
        qsizetype cyrillic = 0;
        for (; end < word.size() && word.at(end).isLetter(); ++end) {
            latin += isLatinLetter(word.at(end));
            cyrillic += isCyrillicLetter(word.at(end));
        }
        const QStringView token = word.mid(begin, end - begin);
        if (latin > 0 && cyrillic > 0) {
            // A tie counts as Russian. In «кот» typed with a Latin «o» there are two Cyrillic
            // letters and one Latin, so the Latin one is named as the intruder.
            const bool russian = cyrillic >= latin;
            found.add(russian ? Kind::LatinInRussian : Kind::RussianInLatin, line, [&] {
                QString letters;
                for (const QChar c : token) {
                    if (russian ? isLatinLetter(c) : isCyrillicLetter(c))
                        letters += letters.isEmpty() ? quotedChar(c) : QStringLiteral(", ") + quotedChar(c);
                }
                return russian
                    ? QStringLiteral(
                        "латинские буквы %1 в русском слове %2: на русской раскладке его не набрать")
                          .arg(letters, quoted(token))
                    : QStringLiteral(
                        "русские буквы %1 в латинском слове %2: на латинской раскладке его не набрать")
                          .arg(letters, quoted(token));
            });
        }
        begin = end;
    }
}

// Every finding of one line, in the order the line reads. eightBit: the game read the line
// byte by byte, as Windows-1251.
void checkEntry(
    const QString& entry, const DictionaryEntry& split, bool eightBit, qsizetype line, Findings& found)
{
    // Looks at the whole entry, explanation included, and stops at the first bad byte, so a
    // damaged line gives one finding of this kind rather than one per byte.
    for (const QChar c : entry) {
        if (isInvalidByte(c, eightBit)) {
            found.add(Kind::InvalidByte, line, [&] {
                return QStringLiteral("недопустимый байт: игра покажет вместо него знак %1")
                    .arg(codePoint(c.unicode()));
            });
            break;
        }
    }
    if (entry.isEmpty()) {
        found.add(
            Kind::EmptyLine, line, [] { return QStringLiteral("пустая строка: игра спросит пустое слово"); });
        return;
    }
    // Control characters other than the invalid bytes above and the tab below.
    const auto hidden = [eightBit](QStringView text) {
        // Returns the first hidden code, or 0 when there is none. Surrogate pairs are joined
        // before the test, since each half alone would count as hidden.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == u'\t' || isInvalidByte(c, eightBit))
                continue;
            char32_t code = c.unicode();
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                code = QChar::surrogateToUcs4(c, text.at(++i));
            if (isHidden(code))
                return code;
        }
        return char32_t(0);
    };
    // The explanation is looked at only when the word has no hidden character, so a line gives at
    // most one finding of this kind.
    if (const char32_t code = hidden(split.word)) {
        found.add(Kind::ControlCharacter, line, [&] {
            return QStringLiteral("управляющий знак %1 в слове %2: его не набрать, ответ не засчитается")
                .arg(codePoint(code), quoted(split.word));
        });
    } else if (const char32_t inExplanation = hidden(split.explanation)) {
        found.add(Kind::ControlCharacter, line, [&] {
            return QStringLiteral("управляющий знак %1 в пояснении: в чате на его месте пусто или квадратик")
                .arg(codePoint(inExplanation));
        });
    }
    // Null and empty mean different things here: a null explanation is a line without an asterisk,
    // an empty one is a line such as «слово*» with nothing after it.
    const bool hasAsterisk = !split.explanation.isNull();
    if (hasAsterisk && split.word.isEmpty())
        found.add(Kind::AsteriskFirst, line,
            [] { return QStringLiteral("«*» без слова перед ней: игра спросит пустое слово"); });
    else if (TextRules::trim(split.word).isEmpty())
        found.add(Kind::BlankWord, line,
            [] { return QStringLiteral("слово из одних пробелов: ответить на него нельзя"); });
    if (hasAsterisk && TextRules::trim(split.explanation).isEmpty())
        found.add(Kind::EmptyExplanation, line, [] { return QStringLiteral("пустое пояснение после «*»"); });
    // The checks below call front() and back(), which need a word that is not empty, and a blank
    // word has already been reported above.
    if (split.word.isEmpty() || TextRules::trim(split.word).isEmpty())
        return;
    if (split.word.front() == u' ' || split.word.back() == u' ')
        found.add(Kind::SpaceAround, line, [&] {
            return QStringLiteral("пробел в начале или в конце слова %1: ответ без него не засчитывается")
                .arg(quoted(split.word));
        });
    checkScripts(split.word, line, found);
    // Stops at the first tab or untypable character, whichever comes first, so a word gets one of
    // these two findings and not both. Invalid and hidden characters are passed over because they
    // were reported above.
    for (const QChar c : split.word) {
        if (c == u'\t') {
            found.add(Kind::Tab, line,
                [] { return QStringLiteral("табуляция в слове: ее не набрать, Tab уводит из поля ввода"); });
            break;
        }
        if (!isInvalidByte(c, eightBit) && !isHidden(c) && !KeyboardLayout::isOnUsLayout(c)
            && !KeyboardLayout::isOnRussianLayout(c)) {
            found.add(Kind::Untypable, line, [&] {
                return QStringLiteral(
                    "знак %1 (%2) в слове %3 не набрать ни на русской, ни на латинской раскладке")
                    .arg(quotedChar(c), codePoint(c.unicode()), quoted(split.word));
            });
            break;
        }
    }
    // The length is in UTF-16 units, so a character outside the basic plane counts as two.
    if (split.word.size() > DictionaryCheck::LongestWord)
        found.add(Kind::TooLongWord, line, [&] {
            return QStringLiteral("слово длиннее %1 букв (%2): рекорд для него не ставится")
                .arg(DictionaryCheck::LongestWord)
                .arg(split.word.size());
        });
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Calls lineFound(offset, line, ended) for each line of the text by the game's rule: CR
// LF, CR and LF end a line; a last line without an end counts unless it is empty.
template <typename LineFound> void forEachLine(QByteArrayView text, LineFound&& lineFound)
{
    // An empty text gives no call at all. "a\r\n\nb" gives "a", an empty line and "b", the last
    // with ended false. The line ends are not part of the views, and the offsets have 32 bits, so
    // the text must be shorter than 4 GiB.
    const char* const begin = text.begin();
    const char* const end = text.end();
    const char* p = begin;
    while (p != end) {
        const char* const lineEnd = std::find_if(p, end, isLineEnd);
        lineFound(quint32(p - begin), QByteArrayView(p, lineEnd), lineEnd != end);
        if (lineEnd == end)
            return;
        p = lineEnd + 1;
        // Takes CR LF as one end. Without this step each line of a Windows file would be followed
        // by an empty one, and every line number after the first would be wrong.
        if (*lineEnd == '\r' && p != end && *p == '\n')
            ++p;
    }
}

// The offset must be one that forEachLine gave for the same text; it is not checked. This lets the
// duplicate search remember a line by its offset alone and read it again when needed.
QByteArrayView lineAt(QByteArrayView text, quint32 offset)
{
    const char* const start = text.begin() + offset;
    return QByteArrayView(start, std::find_if(start, text.end(), isLineEnd));
}

// The bytes of a line's word: up to its first asterisk, which no encoding here uses
// otherwise (UTF-16 is made UTF-8 first).
QByteArrayView rawWord(QByteArrayView line)
{
    const qsizetype star = line.indexOf('*');
    return star >= 0 ? line.first(star) : line;
}

// How many distinct words a text holds, within a few per cent, in 16 KiB: the
// HyperLogLog estimate over the words' bytes. Words that differ only in case count
// apart, so it is an estimate from above.
qsizetype distinctEstimate(QByteArrayView text)
{
    // 14 bits give 16384 registers of one byte each, hence the 16 KiB.
    constexpr int Bits = 14;
    constexpr size_t Registers = size_t(1) << Bits;
    std::vector<quint8> registers(Registers, 0);
    forEachLine(text, [&](quint32, QByteArrayView line, bool) {
        const QByteArrayView word = rawWord(line);
        const auto hash = quint64(qHashBits(word.data(), size_t(word.size()), 0x5bd1e995));
        // The top 14 bits of the hash choose the register, and the other 50 give the rank, the
        // place of their first set bit. The bit put in at position 13 stops the count when all 50
        // are zero, so the rank never exceeds 51. A repeated word has the same hash and changes
        // nothing.
        const size_t index = size_t(hash >> (64 - Bits));
        const auto rank = quint8(std::countl_zero((hash << Bits) | (quint64(1) << (Bits - 1))) + 1);
        registers[index] = std::max(registers[index], rank);
    });
    double sum = 0;
    qsizetype zeros = 0;
    for (const quint8 r : registers) {
        sum += std::ldexp(1.0, -int(r));
        zeros += r == 0;
    }
    const double m = double(Registers);
    double estimate = 0.7213 / (1 + 1.079 / m) * m * m / sum;
    // With few words the raw estimate is too high, so up to 2.5 × 16384 = 40960 the number of
    // untouched registers is used instead. With 16284 of them still zero, 16384 × ln(16384 /
    // 16284) is about 100 words. An empty text leaves all of them zero and gives exactly 0.
    if (estimate <= 2.5 * m && zeros > 0)
        estimate = m * std::log(m / double(zeros));
    return qsizetype(estimate);
}

// Writes UTF-8 whatever the locale is.
void write(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

} // namespace

// Sums the counters rather than the list, so findings that were counted but not kept are included.
qsizetype DictionaryCheck::Report::findingCount() const
{
    qsizetype total = 0;
    for (const qsizetype count : counts)
        total += count;
    return total;
}

// Spells out hidden characters, so a word or file name from outside cannot disturb the terminal: a
// bell character becomes <U+0007>. A surrogate pair is judged and copied as one character, a lone
// half is spelled out.
QString DictionaryCheck::visible(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        qsizetype units = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            units = 2;
        }
        if (isHidden(code))
            shown += u'<' + codePoint(code) + u'>';
        else
            shown += text.mid(i, units);
        i += units - 1;
    }
    return shown;
}

// Takes the bytes by value because a UTF-16 file is rewritten as UTF-8 in them. Everything that
// needs the file as the game sees it has to be read before that step.
DictionaryCheck::Report DictionaryCheck::check(const QString& path, QByteArray bytes)
{
    Report report;
    report.path = path;
    Findings found(report);
    const EncodingGuess::Guess guess = EncodingGuess::of(bytes);
    report.guess = guess;
    report.encoding = guess.encoding;

    // What the game itself reads: its entries, and for UTF-16 its first.
    QString gameFirst;
    const bool gameStopsAtNul = FileText::textPart(bytes).size() < bytes.size();
    {
        const DictionaryText game(bytes);
        report.gameEntries = game.count();
        if (guess.encoding == Encoding::Utf16 && game.count() > 0)
            gameFirst = game.entry(0);
    }
    if (guess.encoding == Encoding::Utf16)
        EncodingGuess::makeUtf8(guess, bytes); // in the file's own bytes where it fits
    // Taken only after the conversion: raw UTF-16 is full of zero bytes and would be cut almost at
    // once, and a view made earlier could point at bytes that have since moved. From here on the
    // bytes must stay as they are, since the passes below read through this view.
    const QByteArrayView text = FileText::textPart(bytes);

    // First look: how many distinct words to make room for; a hunspell list's count line.
    DistinctWords distinct(distinctEstimate(text) * 11 / 10);
    // lines and breaks differ by one when the last line has no end. The first is the number of
    // entries, the second locates a zero byte further down.
    qsizetype lines = 0;
    qsizetype breaks = 0;
    qsizetype flagged = 0;
    QString firstLine;
    QString flaggedExample;
    forEachLine(text, [&](quint32, QByteArrayView line, bool ended) {
        ++lines;
        breaks += ended;
        // The first line may be the word count of a hunspell list, so it is kept for that test and
        // left out of the flag count.
        if (lines == 1) {
            firstLine = EncodingGuess::meant(guess, line);
            return;
        }
        const qsizetype slash = line.indexOf('/');
        // Something must stand on both sides of the slash, with no space after it: «дом/ABC»
        // counts, «дом/» and «a/b c» do not. An ordinary «км/ч» counts too, which is why flags
        // alone do not make a file a hunspell list below.
        if (slash > 0 && slash + 1 < line.size() && !line.sliced(slash).contains(' ')) {
            if (flagged++ == 0)
                flaggedExample = EncodingGuess::meant(guess, line);
        }
    });
    report.entries = lines;

    // Second look: each line as it was meant.
    const bool mixed = guess.encoding == Encoding::Mixed;
    // Equal bytes are an equal word where every line is read by one rule; where the rule
    // follows the whole line (files of two encodings, text decoded twice) the words are compared.
    const bool oneRule = guess.resaved == ReadAs::Nothing
        && (guess.utf8Lines == 0 || guess.eightBitLines == 0 || guess.encoding == Encoding::Utf16);
    // In a file of both, the lines of the fewer are the ones an editor shows garbled.
    const bool oddIsUtf8 = guess.utf8Lines < guess.eightBitLines;
    QString sampleGame;
    QString sampleMeant;
    // Refers to its finding by index, because the list can move in memory as more findings are
    // added.
    struct Pending
    {
        quint32 firstOffset;
        qsizetype finding;
        QString word;
    };
    std::vector<Pending> pending; // duplicates kept, their first line still to count
    qsizetype lineNumber = 0;
    forEachLine(text, [&](quint32 offset, QByteArrayView line, bool) {
        ++lineNumber;
        // A line of pure ASCII reads the same in UTF-8 and in Windows-1251, so it is treated as
        // valid and never as the odd one out.
        const bool highBytes = std::any_of(line.begin(), line.end(), [](char c) { return uchar(c) >= 0x80; });
        const bool validUtf8 = !highBytes || line.isValidUtf8();
        const QString entry = EncodingGuess::meant(guess, line);
        // Looks for one example of a line that the game reads differently from what was meant, for
        // the message about the encoding. UTF-16 is left out because its lines here are already
        // converted and no longer the bytes the game reads.
        if (sampleMeant.isEmpty() && !guess.gameReadsAsMeant() && guess.encoding != Encoding::Utf16
            && highBytes) {
            // One unit per byte is enough room, since neither decoding yields more units than it
            // reads bytes. The end pointer that decodeLines returns then gives the real length.
            QString game(line.size(), Qt::Uninitialized);
            game.truncate(FileText::decodeLines(line, game.data(), [](const QChar*, const QChar*) {})
                - game.constData());
            if (game != entry) {
                sampleGame = DictionaryEntry::split(game).word;
                sampleMeant = DictionaryEntry::split(entry).word;
            }
        }
        // Flags the lines of the rarer encoding. With 3 lines in UTF-8 and 500 in Windows-1251 the
        // 3 are reported; when the counts are equal, the Windows-1251 lines are.
        if (mixed && highBytes && validUtf8 == oddIsUtf8) {
            found.add(Kind::OtherEncodingLine, lineNumber, [&] {
                return oddIsUtf8
                    ? QStringLiteral("строка в UTF-8, а остальные в Windows-1251: игра читает ее как %1")
                          .arg(quoted(entry))
                    : QStringLiteral("строка в Windows-1251, а остальные в UTF-8: игра читает ее как %1")
                          .arg(quoted(entry));
            });
        }
        // Such a line gets no further checks and does not enter the duplicate search.
        if (entry.size() > DictionaryFile::MaximumEntryLength) {
            found.add(Kind::TooLongLine, lineNumber, [] {
                return QStringLiteral("строка длиннее %1 знаков: игра не откроет такой словарь")
                    .arg(DictionaryFile::MaximumEntryLength);
            });
            return;
        }
        const DictionaryEntry split = DictionaryEntry::split(entry);
        // Decided for each line from its own bytes, because a mixed file holds lines of both
        // sorts. Resaved and KOI8-R texts are excluded: their entries were not decoded as
        // Windows-1251, so the range test for unused codes would not fit them.
        const bool eightBit
            = !validUtf8 && guess.resaved == ReadAs::Nothing && guess.encoding != Encoding::Koi8R;
        checkEntry(entry, split, eightBit, lineNumber, found);
        if (TextRules::trim(split.word).isEmpty())
            return;
        // Answers are compared upper-cased: two words that differ only in case are one.
        const QString key = TextRules::upper(split.word);
        const QByteArrayView raw = rawWord(line);
        // Works out the key of an earlier line again from its offset, so the words themselves need
        // not be held in memory.
        const auto upperAt = [&](quint32 at) {
            return TextRules::upper(
                DictionaryEntry::split(EncodingGuess::meant(guess, lineAt(text, at))).word);
        };
        // A result of zero or more is the offset of the earlier line with the same word; a
        // negative one means the word is new. The comparison tries the raw bytes first, which
        // spares decoding for exact repeats, and falls back to the upper-cased words: «Кот» and
        // «кот*зверь» share the key «КОТ».
        const qint64 first = distinct.findOrAdd(
            qHash(key), offset,
            [&](quint32 at) { return (oneRule && rawWord(lineAt(text, at)) == raw) || upperAt(at) == key; },
            [&](quint32 at) { return qHash(upperAt(at)); });
        // Must come before the add below. The size of the list is the index the new finding is
        // about to get, and the count is tested against the same limit that add applies, so
        // exactly the duplicates that are kept have an entry here.
        if (first >= 0 && report.counts[size_t(Kind::Duplicate)] < KeptPerKind)
            pending.push_back({ quint32(first), report.findings.size(), split.word });
        // The text stays empty for now, because only the offset of the first occurrence is known;
        // the next pass turns it into a line number.
        if (first >= 0)
            found.add(Kind::Duplicate, lineNumber, [] { return QString(); });
    });
    // The first lines of the duplicates shown, counted in one more look.
    if (!pending.empty()) {
        std::vector<Pending> byOffset = pending;
        std::sort(byOffset.begin(), byOffset.end(),
            [](const Pending& a, const Pending& b) { return a.firstOffset < b.firstOffset; });
        size_t next = 0;
        qsizetype number = 0;
        forEachLine(text, [&](quint32 offset, QByteArrayView, bool) {
            ++number;
            for (; next < byOffset.size() && byOffset[next].firstOffset == offset; ++next)
                report.findings[byOffset[next].finding].text = QStringLiteral("слово %1 уже было в строке %2")
                                                                   .arg(quoted(byOffset[next].word))
                                                                   .arg(number);
        });
    }

    // The file as a whole.
    const QString name = report.path;
    if (guess.encoding == Encoding::Utf16) {
        QString said
            = QStringLiteral("кодировка %1: игра читает файл как однобайтовый текст").arg(guessName(guess));
        if (gameStopsAtNul)
            said += QStringLiteral(" до первого нулевого байта");
        said += QStringLiteral(" и найдет в нем записей: %1 вместо %2")
                    .arg(report.gameEntries)
                    .arg(report.entries);
        if (!gameFirst.isEmpty())
            said += QStringLiteral(", первая — %1").arg(quoted(gameFirst));
        // With a byte order mark iconv finds the order itself from the name UTF-16; without one
        // the command has to say which it is.
        const QString from = guess.byteOrderMark ? QStringLiteral("UTF-16")
            : guess.bigEndian                    ? QStringLiteral("UTF-16BE")
                                                 : QStringLiteral("UTF-16LE");
        found.addWithFix(Kind::FileEncoding, 0, said,
            QStringLiteral("сохраните файл в UTF-8: ")
                + rewriteCommand(name, QStringLiteral("iconv -f %1 -t UTF-8").arg(from)));
    } else if (!guess.gameReadsAsMeant()) {
        // Stays empty when no line gave an example, and the message then ends after the encoding.
        const QString asks = sampleMeant.isEmpty()
            ? QString()
            : QStringLiteral(" и спросит %1 вместо %2").arg(quoted(sampleGame), quoted(sampleMeant));
        if (guess.resaved == ReadAs::Nothing) {
            found.addWithFix(Kind::FileEncoding, 0,
                QStringLiteral("кодировка %1: игра читает файл как Windows-1251").arg(guessName(guess))
                    + asks,
                QStringLiteral("сохраните файл в UTF-8: ")
                    + rewriteCommand(
                        name, QStringLiteral("iconv -f %1 -t UTF-8").arg(encodingName(guess.encoding))));
        } else {
            // Converting back to the page the text was wrongly read as restores the bytes from
            // before that mistake. If they were UTF-8, one step is enough; if they were, say,
            // KOI8-R, a second iconv follows in the pipe.
            const QString back = QStringLiteral("iconv -f UTF-8 -t %1").arg(iconvName(guess.resaved));
            found.addWithFix(Kind::FileEncoding, 0,
                QStringLiteral("кодировка %1: игра читает файл как UTF-8").arg(guessName(guess)) + asks,
                QStringLiteral("сохраните файл в UTF-8, сняв лишнее перекодирование: ")
                    + (guess.encoding == Encoding::Utf8
                            ? rewriteCommand(name, back)
                            : rewriteCommand(name, back,
                                QStringLiteral("iconv -f %1 -t UTF-8").arg(encodingName(guess.encoding)))));
        }
    }
    // A hunspell word list: its count first, flags after the words.
    bool countLine = !firstLine.isEmpty() && std::all_of(firstLine.begin(), firstLine.end(), [](QChar c) {
        return c.isDigit() || c == u' ' || c == u'\t';
    }) && std::any_of(firstLine.begin(), firstLine.end(), [](QChar c) { return c.isDigit(); });
    // This is -1 for an empty file, but its first line is then empty too and countLine is false.
    const qsizetype rest = lines - 1;
    const qsizetype said = countLine ? TextRules::trim(firstLine).toLongLong() : -1;
    // The number must fit the lines that follow within a tenth plus one, or at least a fifth of
    // them must carry flags. For 1000 lines that means a count from 899 to 1101, or 200 flagged
    // lines. At least one flagged line is needed either way, as the message quotes one.
    if (countLine && rest > 0 && (std::abs(said - rest) <= rest / 10 + 1 || flagged * 5 >= rest)
        && flagged > 0) {
        found.addWithFix(Kind::Hunspell, 0,
            QStringLiteral(
                "это словарь hunspell (.dic), а не список слов: в первой строке число слов, после слов — "
                "флаги через «/»; игра спросит %1 как слово и слова вместе с флагами, например %2")
                .arg(quoted(TextRules::trim(firstLine)), quoted(flaggedExample)),
            QStringLiteral("оставьте в файле одни слова: ")
                + rewriteCommand(name, QStringLiteral("tail -n +2"), QStringLiteral("cut -d/ -f1")));
    }
    if (text.size() < bytes.size())
        found.add(Kind::Nul, breaks + 1,
            [] { return QStringLiteral("нулевой байт: дальше него игра файл не читает"); });
    // Goes by what the game itself reads, which for a UTF-16 file can differ from report.entries.
    if (report.gameEntries == 0)
        found.add(
            Kind::EmptyDictionary, 0, [] { return QStringLiteral("словарь пустой: игре нечего спросить"); });
    std::stable_sort(report.findings.begin(), report.findings.end(),
        [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return report;
}

DictionaryCheck::Report DictionaryCheck::checkFile(const QString& path)
{
    // The same read as the game's (DictionaryFile::readBytes), with the reason in a Russian sentence.
    QString reason;
    if (std::optional<QByteArray> bytes = RegularFile::read(path, DictionaryFile::MaximumSize, &reason))
        return check(path, std::move(*bytes));
    // A file that cannot be read still gives a report with one finding, so run prints it like any
    // other and returns 1.
    Report report;
    report.path = path;
    report.readable = false;
    Findings(report).add(Kind::Unreadable, 0, [&] { return QStringLiteral("не читается: %1").arg(reason); });
    return report;
}

QString DictionaryCheck::describe(const Report& report)
{
    QString text = visible(QDir::toNativeSeparators(report.path)) + u'\n';
    // An unreadable file has no encoding or entries to show, so the heading is followed directly
    // by the reason.
    if (report.readable) {
        text += QStringLiteral("  кодировка: %1; записей: %2")
                    .arg(guessName(report.guess))
                    .arg(report.entries);
        if (report.gameEntries != report.entries)
            text += QStringLiteral(" (игра прочтет %1)").arg(report.gameEntries);
        text += u'\n';
    }
    for (const Finding& finding : report.findings) {
        // The finding's text goes in last, so a percent sign followed by a digit in a quoted word
        // is not replaced.
        text += finding.line > 0 ? QStringLiteral("  строка %1: %2\n").arg(finding.line).arg(finding.text)
                                 : QStringLiteral("  %1\n").arg(finding.text);
        if (!finding.fix.isEmpty())
            text += QStringLiteral("    как исправить: %1\n").arg(finding.fix);
    }
    // Adds one line for each kind with more findings than were kept. If the limit were 10 and 25
    // were counted, it would say that 15 more exist.
    for (int kind = 0; kind < KindCount; ++kind) {
        const qsizetype more = report.counts[size_t(kind)] - KeptPerKind;
        if (more > 0)
            text += QStringLiteral("  …и еще %1 (%2), кроме показанных %3\n")
                        .arg(more)
                        .arg(kindName(Kind(kind)))
                        .arg(KeptPerKind);
    }
    const qsizetype total = report.findingCount();
    text += total == 0 ? QStringLiteral("  замечаний нет\n") : QStringLiteral("  замечаний: %1\n").arg(total);
    return text;
}

// Returns the exit status: 0 when every file is without findings, 1 when there is any finding or
// nothing to check. The folder is used only when no files are named.
int DictionaryCheck::run(const QStringList& files, const QString& folder)
{
    QStringList paths = files;
    if (paths.isEmpty()) {
        const QDir dir(folder);
        // Hidden and system files are listed as well, in order of name. A folder that does not
        // exist gives an empty list and ends in the same message as an empty one.
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
            paths.append(dir.filePath(name));
        if (paths.isEmpty()) {
            write(QStringLiteral("В папке словарей %1 нет ни одного файла.\n")
                      .arg(visible(QDir::toNativeSeparators(folder))));
            return 1;
        }
    }
    bool anything = false;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const Report report = checkFile(paths.at(i));
        anything = anything || report.findingCount() > 0;
        write((i > 0 ? QStringLiteral("\n") : QString()) + describe(report));
        // Sends out each report before the next file is read, so a large dictionary does not hold
        // back results that are ready.
        std::fflush(stdout);
    }
    return anything ? 1 : 0;
}

// Finds the folder to check when no files are named.
QString DictionaryCheck::playerFolder(const QString& programFolder)
{
    const ProgramPlaces places
        = ProgramPlaces::find(programFolder + QDir::separator(), ProgramPlaces::Environment::fromSystem());
    // In a shared installation the dictionary folder may not exist yet, and the shipped one is
    // then checked instead. Only its absence counts: a folder that exists but is empty is still
    // returned.
    if (places.isShared() && !QDir(places.dictionaryFolder()).exists())
        return places.shippedDictionaryFolder();
    return places.dictionaryFolder();
}
