#include "core/dictionary/DictionaryCheck.h"

#include "core/dictionary/DictionaryEntry.h"
#include "core/dictionary/DictionaryFile.h"
#include "core/platform/ProgramPlaces.h"
#include "core/platform/RegularFile.h"
#include "core/text/FileText.h"
#include "core/text/KeyboardLayout.h"
#include "core/text/LineSplitter.h"
#include "core/text/TextRules.h"

#include <QDir>
#include <QHash>

#include <cstdio>

namespace {

bool isLatinLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isCyrillicLetter(QChar c)
{
    return c.script() == QChar::Script_Cyrillic && c.isLetter();
}

// A character the decoding made of a byte no text can hold: the replacement
// character, or a control character of the range that Windows-1251 leaves unused.
bool isInvalidByte(QChar c)
{
    return c == QChar::ReplacementCharacter || (c.unicode() >= 0x80 && c.unicode() <= 0x9F);
}

QString quoted(QStringView text)
{
    return u'«' + text.toString() + u'»';
}

QString codePoint(QChar c)
{
    return QStringLiteral("U+%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
}

// Letters of one script inside a word written in the other: a word of both scripts cannot
// be typed on either layout. The script of most of its letters is taken as the one meant.
void checkScripts(QStringView word, QList<QString>& found)
{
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
            const bool russian = cyrillic >= latin;
            QString letters;
            for (const QChar c : token) {
                if (russian ? isLatinLetter(c) : isCyrillicLetter(c))
                    letters += letters.isEmpty() ? quoted(QStringView(&c, 1))
                                                 : QStringLiteral(", ") + quoted(QStringView(&c, 1));
            }
            found.append(russian
                    ? QStringLiteral(
                        "латинские буквы %1 в русском слове %2: на русской раскладке его не набрать")
                          .arg(letters, quoted(token))
                    : QStringLiteral(
                        "русские буквы %1 в латинском слове %2: на латинской раскладке его не набрать")
                          .arg(letters, quoted(token)));
        }
        begin = end;
    }
}

// Every finding of one line, in the order the line reads.
QList<QString> checkEntry(QStringView entry)
{
    QList<QString> found;
    for (const QChar c : entry) {
        if (isInvalidByte(c)) {
            found.append(
                QStringLiteral("недопустимый байт: игра покажет вместо него знак %1").arg(codePoint(c)));
            break;
        }
    }
    if (entry.isEmpty()) {
        found.append(QStringLiteral("пустая строка: игра спросит пустое слово"));
        return found;
    }
    const DictionaryEntry split = DictionaryEntry::split(entry.toString());
    const bool hasAsterisk = entry.contains(u'*');
    if (hasAsterisk && split.word.isEmpty())
        found.append(QStringLiteral("«*» без слова перед ней: игра спросит пустое слово"));
    else if (TextRules::trim(split.word).isEmpty())
        found.append(QStringLiteral("слово из одних пробелов: ответить на него нельзя"));
    if (hasAsterisk && TextRules::trim(split.explanation).isEmpty())
        found.append(QStringLiteral("пустое пояснение после «*»"));
    if (split.word.isEmpty() || TextRules::trim(split.word).isEmpty())
        return found;
    if (split.word.front().unicode() <= 0x20 || split.word.back().unicode() <= 0x20)
        found.append(QStringLiteral("пробел в начале или в конце слова %1: ответ без него не засчитывается")
                         .arg(quoted(split.word)));
    checkScripts(split.word, found);
    for (const QChar c : split.word) {
        if (!isInvalidByte(c) && !KeyboardLayout::isOnUsLayout(c) && !KeyboardLayout::isOnRussianLayout(c)
            && c != u'\t') {
            found.append(
                QStringLiteral("знак %1 (%2) в слове %3 не набрать ни на русской, ни на латинской раскладке")
                    .arg(quoted(QStringView(&c, 1)), codePoint(c), quoted(split.word)));
            break;
        }
        if (c == u'\t') {
            found.append(QStringLiteral("табуляция в слове: ее не набрать, Tab уводит из поля ввода"));
            break;
        }
    }
    if (split.word.size() > DictionaryCheck::LongestWord)
        found.append(QStringLiteral("слово длиннее %1 букв (%2): рекорд для него не ставится")
                         .arg(DictionaryCheck::LongestWord)
                         .arg(split.word.size()));
    return found;
}

void write(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

} // namespace

DictionaryCheck::Report DictionaryCheck::check(const QString& path, const QByteArray& bytes)
{
    Report report;
    report.path = path;
    const QByteArrayView text = FileText::textPart(bytes);
    // Every entry, in one pass: asked for one by one, each would be looked for anew.
    const QStringList entries = DictionaryFile::parse(bytes);
    report.entries = entries.size();

    // The lines as bytes, split by the same rule (one character a byte), and how each was read.
    enum class Read { Ascii, Utf8, Windows1251 };
    QList<Read> lineRead;
    const bool wholeUtf8 = text.isValidUtf8();
    LineSplitter::forEachLine(QString::fromLatin1(text), [&](QStringView line) {
        const QByteArray raw = line.toLatin1();
        if (std::all_of(raw.begin(), raw.end(), [](char c) { return uchar(c) < 0x80; })) {
            lineRead.append(Read::Ascii);
        } else if (wholeUtf8 || QByteArrayView(raw).isValidUtf8()) {
            lineRead.append(Read::Utf8);
            ++report.utf8Lines;
        } else {
            lineRead.append(Read::Windows1251);
            ++report.windows1251Lines;
        }
    });
    if (report.windows1251Lines == 0)
        report.encoding = Encoding::Utf8;
    else if (report.utf8Lines == 0)
        report.encoding = Encoding::Windows1251;
    else
        report.encoding = Encoding::Mixed;
    // In a file of both, the lines of the fewer are the ones an editor shows garbled.
    const Read odd = report.utf8Lines >= report.windows1251Lines ? Read::Windows1251 : Read::Utf8;

    QHash<QString, qsizetype> firstLineOf;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& entry = entries.at(i);
        const qsizetype line = i + 1;
        if (report.encoding == Encoding::Mixed && i < lineRead.size() && lineRead.at(i) == odd) {
            report.findings.append({ line,
                odd == Read::Windows1251
                    ? QStringLiteral("строка в Windows-1251, а остальные в UTF-8: игра читает ее как %1")
                          .arg(quoted(entry))
                    : QStringLiteral("строка в UTF-8, а остальные в Windows-1251: игра читает ее как %1")
                          .arg(quoted(entry)) });
        }
        if (entry.size() > DictionaryFile::MaximumEntryLength) {
            report.findings.append({ line,
                QStringLiteral("строка длиннее %1 знаков: игра не откроет такой словарь")
                    .arg(DictionaryFile::MaximumEntryLength) });
            continue;
        }
        for (const QString& finding : checkEntry(entry))
            report.findings.append({ line, finding });
        const QString word = DictionaryEntry::split(entry).word;
        if (TextRules::trim(word).isEmpty())
            continue;
        // Answers are compared upper-cased: two words that differ only in case are one.
        const QString key = TextRules::upper(word);
        const auto seen = firstLineOf.constFind(key);
        if (seen != firstLineOf.constEnd())
            report.findings.append(
                { line, QStringLiteral("слово %1 уже было в строке %2").arg(quoted(word)).arg(*seen) });
        else
            firstLineOf.insert(key, line);
    }
    if (text.size() < bytes.size()) {
        const qsizetype line = qsizetype(text.count('\n') + (text.count('\r') - text.count("\r\n"))) + 1;
        report.findings.append({ line, QStringLiteral("нулевой байт: дальше него игра файл не читает") });
    }
    if (entries.isEmpty())
        report.findings.append({ 0, QStringLiteral("словарь пустой: игре нечего спросить") });
    std::stable_sort(report.findings.begin(), report.findings.end(),
        [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return report;
}

DictionaryCheck::Report DictionaryCheck::checkFile(const QString& path)
{
    // The same read as the game's (DictionaryFile::readBytes), with the system's reason
    // said in a Russian sentence.
    QString reason;
    if (std::optional<QByteArray> bytes = RegularFile::read(path, DictionaryFile::MaximumSize, &reason))
        return check(path, *bytes);
    Report report;
    report.path = path;
    report.readable = false;
    report.findings.append({ 0, QStringLiteral("не читается: %1").arg(reason) });
    return report;
}

QString DictionaryCheck::describe(const Report& report)
{
    QString text = QDir::toNativeSeparators(report.path) + u'\n';
    if (report.readable) {
        QString encoding;
        switch (report.encoding) {
        case Encoding::Utf8:
            encoding = QStringLiteral("UTF-8");
            break;
        case Encoding::Windows1251:
            encoding = QStringLiteral("Windows-1251");
            break;
        case Encoding::Mixed:
            encoding = QStringLiteral("смешанная, по строкам: %1 в UTF-8, %2 в Windows-1251")
                           .arg(report.utf8Lines)
                           .arg(report.windows1251Lines);
            break;
        }
        text += QStringLiteral("  кодировка: %1; записей: %2\n").arg(encoding).arg(report.entries);
    }
    for (const Finding& finding : report.findings) {
        text += finding.line > 0 ? QStringLiteral("  строка %1: %2\n").arg(finding.line).arg(finding.text)
                                 : QStringLiteral("  %1\n").arg(finding.text);
    }
    text += report.findings.isEmpty() ? QStringLiteral("  замечаний нет\n")
                                      : QStringLiteral("  замечаний: %1\n").arg(report.findings.size());
    return text;
}

int DictionaryCheck::run(const QStringList& files, const QString& folder)
{
    QStringList paths = files;
    if (paths.isEmpty()) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
            paths.append(dir.filePath(name));
        if (paths.isEmpty()) {
            write(QStringLiteral("В папке словарей %1 нет ни одного файла.\n")
                      .arg(QDir::toNativeSeparators(folder)));
            return 1;
        }
    }
    bool anything = false;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const Report report = checkFile(paths.at(i));
        anything = anything || !report.findings.isEmpty();
        write((i > 0 ? QStringLiteral("\n") : QString()) + describe(report));
    }
    std::fflush(stdout);
    return anything ? 1 : 0;
}

QString DictionaryCheck::playerFolder(const QString& programFolder)
{
    const ProgramPlaces places
        = ProgramPlaces::find(programFolder + QDir::separator(), ProgramPlaces::Environment::fromSystem());
    if (places.isShared() && !QDir(places.dictionaryFolder()).exists())
        return places.shippedDictionaryFolder();
    return places.dictionaryFolder();
}
