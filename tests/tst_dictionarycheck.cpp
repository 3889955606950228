/*
 * Tests the dictionary check at three levels: on bytes in memory with check(), on files with
 * checkFile(), and by running the built program through CheckDicRun. The first two give a Report
 * with the encoding, the entries, the findings and a count for each kind, and describe() turns it
 * into the Russian text a user reads; most tests compare the report first and the text after it.
 * Small files, mostly with one peculiarity each, come from the folder named by
 * LEXIQUESTER_TEST_DATA, and larger or stranger ones are made in a temporary folder. The fixes
 * offered are tried out as real shell commands.
 */
#include "CheckDicRun.h"
#include "core/dictionary/DictionaryCheck.h"
#include "core/dictionary/DictionaryFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Both enumerations are column types in the test tables, so Qt's meta-type system has to know
// them. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(DictionaryCheck::Encoding)
Q_DECLARE_METATYPE(EncodingGuess::ReadAs)

#ifndef LEXIQUESTER_SOURCE_DIR
#error "LEXIQUESTER_SOURCE_DIR names the source tree"
#endif
#ifndef LEXIQUESTER_PROGRAM
#error "LEXIQUESTER_PROGRAM names the built program"
#endif

namespace {

// Builds a path and does not look whether the file exists; one test asks for a missing file on
// purpose.
QString fixture(const QString& name)
{
    return qEnvironmentVariable("LEXIQUESTER_TEST_DATA") + QStringLiteral("/check-dic/") + name;
}

// Gives an empty array for a file that cannot be opened as well as for an empty one, so a test
// that must tell them apart looks at the report's readable flag.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed when the function returns, so its content is complete for a program started
// next. A short write counts as failure.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The first character that would act on a terminal instead of being shown, or 0.
char32_t firstHidden(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The line feed is the one control character allowed, since it ends the printed lines.
        if (c == u'\n')
            continue;
        char32_t code = c.unicode();
        // A surrogate pair is judged as one character. U+E0001 is stored as DB40 DC01; taken
        // singly, each half would count as a surrogate, and so would the halves of a harmless
        // emoji. Advancing i steps over the second half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text.at(++i));
        switch (QChar::category(code)) {
        case QChar::Other_Control:
        // This category holds the bidirectional controls, the zero-width space and the byte-order
        // mark, which change or hide text without being seen.
        case QChar::Other_Format:
        // Reached by a half without its partner, as whole pairs were joined above.
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return code;
        default:
            break;
        }
    }
    return 0;
}

// The same on the bytes a terminal is given: C0 but LF, DEL, and C1, bidirectional
// controls and line separators in UTF-8.
bool terminalBytesAreInert(const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // char may be signed, and 0xC2 would then be negative and pass for a control below 0x20.
        const auto b = uchar(bytes.at(i));
        if ((b < 0x20 && b != '\n') || b == 0x7F)
            return false;
        // U+0080 to U+009F are written in UTF-8 as C2 80 to C2 9F; for example U+009B is C2 9B. C2
        // A0 is the no-break space, so the range stops before it.
        if (b == 0xC2 && i + 1 < bytes.size() && uchar(bytes.at(i + 1)) >= 0x80
            && uchar(bytes.at(i + 1)) < 0xA0)
            return false;
    }
    // The remaining controls take several bytes, such as E2 80 AE for U+202E, and are found after
    // decoding.
    return firstHidden(QString::fromUtf8(bytes)) == 0;
}

} // namespace

// The dictionary check: each kind of finding reported at its line, clean files and the
// shipped dictionaries without any, and the files left as they were.
class TestDictionaryCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row names a file with a single finding, the line it stands on and a part of its text.
    void eachFindingAtItsLine_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("said");
        QTest::newRow("Latin letter in a Russian word")
            << "latin-in-russian.txt" << 3 << "латинские буквы «o» в русском слове «кoт»";
        QTest::newRow("Russian letter in a Latin word")
            << "russian-in-latin.txt" << 2 << "русские буквы «а» в латинском слове";
        QTest::newRow("on neither layout") << "untypable.txt" << 2 << "знак «é» (U+00E9)";
        // Fifty letters are still accepted, so 51 is the shortest word reported.
        QTest::newRow("over 50 letters") << "too-long.txt" << 2 << "слово длиннее 50 букв (51)";
        QTest::newRow("duplicate by the judging rule") << "duplicate.txt" << 3 << "уже было в строке 1";
        QTest::newRow("empty line") << "empty-line.txt" << 2 << "пустая строка";
        QTest::newRow("empty explanation") << "empty-explanation.txt" << 2 << "пустое пояснение";
        QTest::newRow("asterisk with no word") << "asterisk-first.txt" << 2 << "«*» без слова перед ней";
        QTest::newRow("invalid byte") << "invalid-byte.txt" << 2 << "недопустимый байт";
        QTest::newRow("a line of the other encoding")
            << "mixed.txt" << 4 << "строка в Windows-1251, а остальные в UTF-8: игра читает ее как «пёс»";
        QTest::newRow("NUL byte") << "nul.txt" << 3 << "нулевой байт";
        QTest::newRow("space after the word")
            << "space-around.txt" << 1 << "пробел в начале или в конце слова «кот »";
        QTest::newRow("empty file") << "empty.txt" << 0 << "словарь пустой";
    }

    void eachFindingAtItsLine()
    {
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(QString, said);
        // Kept to show at the end that the check did not change the file it read.
        const QByteArray before = bytesOf(fixture(file));
        const DictionaryCheck::Report report = DictionaryCheck::checkFile(fixture(file));
        QVERIFY(report.readable);
        // The one finding of the fixture, at its line; the text names it.
        QCOMPARE(report.findings.size(), 1);
        QCOMPARE(report.findings.constFirst().line, line);
        QVERIFY2(
            report.findings.constFirst().text.contains(said), qPrintable(report.findings.constFirst().text));
        const QString described = DictionaryCheck::describe(report);
        const QString shown = report.findings.constFirst().text;
        // A finding at a line is printed with its place, as in "  строка 3: " for the duplicate;
        // one about the whole file is printed as it is.
        QVERIFY2(described.contains(line > 0 ? QStringLiteral("  строка %1: ").arg(line) + shown : shown),
            qPrintable(described));
        QCOMPARE(bytesOf(fixture(file)), before);
    }

    void encodingsAndCounts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<DictionaryCheck::Encoding>("encoding");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("said");
        using E = DictionaryCheck::Encoding;
        QTest::newRow("UTF-8") << "clean-utf8.txt" << E::Utf8 << 4 << "кодировка: UTF-8; записей: 4";
        QTest::newRow("Windows-1251, CR LF")
            << "clean-cp1251.txt" << E::Windows1251 << 3 << "кодировка: Windows-1251; записей: 3";
        // The encoding is decided line by line here, and the two numbers, 3 and 1, add up to the
        // four entries.
        QTest::newRow("mixed") << "mixed.txt" << E::Mixed << 4
                               << "смешанная, по строкам: 3 в UTF-8, 1 в Windows-1251";
        QTest::newRow("the text ends at NUL") << "nul.txt" << E::Utf8 << 2 << "записей: 2";
    }

    void encodingsAndCounts()
    {
        QFETCH(QString, file);
        QFETCH(DictionaryCheck::Encoding, encoding);
        QFETCH(int, entries);
        QFETCH(QString, said);
        const DictionaryCheck::Report report = DictionaryCheck::checkFile(fixture(file));
        QCOMPARE(report.encoding, encoding);
        QCOMPARE(report.entries, entries);
        QVERIFY2(
            DictionaryCheck::describe(report).contains(said), qPrintable(DictionaryCheck::describe(report)));
    }

    void cleanFilesHaveNoFinding_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("UTF-8") << fixture("clean-utf8.txt");
        QTest::newRow("Windows-1251") << fixture("clean-cp1251.txt");
        // The macro is a string literal, which the compiler joins with the one after it. Editing a
        // shipped dictionary can therefore make this test fail.
        QTest::newRow("shipped dict") << QStringLiteral(LEXIQUESTER_SOURCE_DIR "/dic/dict");
        QTest::newRow("shipped russian") << QStringLiteral(LEXIQUESTER_SOURCE_DIR "/dic/russian");
    }

    void cleanFilesHaveNoFinding()
    {
        QFETCH(QString, path);
        const DictionaryCheck::Report report = DictionaryCheck::checkFile(path);
        QVERIFY(report.readable);
        // Without this a file read as having no entries could pass for a clean one.
        QVERIFY(report.entries > 0);
        QVERIFY2(report.findings.isEmpty(), qPrintable(DictionaryCheck::describe(report)));
        QVERIFY(DictionaryCheck::describe(report).endsWith(QStringLiteral("  замечаний нет\n")));
    }

    // A missing file gives a report like any other, with readable false and the reason as its one
    // finding, so the caller needs no separate path for errors.
    void anUnreadableFileIsAFinding()
    {
        const DictionaryCheck::Report report = DictionaryCheck::checkFile(fixture("no-such-file"));
        QVERIFY(!report.readable);
        QCOMPARE(report.findings.size(), 1);
        QVERIFY(report.findings.constFirst().text.startsWith(QStringLiteral("не читается: ")));
    }

    // Each encoding named as it is, with what the game does with it and the fix when it
    // misreads it; the words, checked as their author meant them, are clean.
    void encodingsAreNamedAsTheyAre_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<DictionaryCheck::Encoding>("encoding");
        // The wrong encoding through which the text was once read before it was saved as UTF-8, or
        // Nothing. The column before it names the encoding the bytes had at first.
        QTest::addColumn<EncodingGuess::ReadAs>("resaved");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("gameDoes"); // empty: the game reads it as meant
        QTest::addColumn<QString>("fix");
        using E = DictionaryCheck::Encoding;
        using R = EncodingGuess::ReadAs;
        QTest::newRow("UTF-8") << "clean-utf8.txt" << E::Utf8 << R::Nothing << "кодировка: UTF-8;"
                               << QString() << QString();
        QTest::newRow("UTF-8 with a byte-order mark")
            << "utf-8-with-bom.txt" << E::Utf8 << R::Nothing << "кодировка: UTF-8;" << QString() << QString();
        QTest::newRow("Windows-1251") << "clean-cp1251.txt" << E::Windows1251 << R::Nothing
                                      << "кодировка: Windows-1251;" << QString() << QString();
        // The bytes of привет in KOI8-R are D0 D2 C9 D7 C5 D4, and in Windows-1251 these are the
        // letters РТЙЧЕФ.
        QTest::newRow("KOI8-R") << "koi8-r.txt" << E::Koi8R << R::Nothing << "кодировка: KOI8-R;"
                                << "игра читает файл как Windows-1251 и спросит «РТЙЧЕФ» вместо «привет»"
                                << "сохраните файл в UTF-8: iconv -f KOI8-R -t UTF-8 ";
        // The game stops at the first zero byte. An ASCII character has one in UTF-16, the line
        // break being 0A 00 here, so it gets no further than the first entry.
        QTest::newRow("UTF-16LE with its mark")
            << "utf-16le-bom.txt" << E::Utf16 << R::Nothing << "кодировка: UTF-16LE с меткой порядка байтов;"
            << "до первого нулевого байта и найдет в нем записей: 1 вместо 7"
            << "сохраните файл в UTF-8: iconv -f UTF-16 -t UTF-8 ";
        // Without a mark iconv has to be told the byte order. With one, plain UTF-16 is enough, as
        // iconv reads the order from the mark.
        QTest::newRow("UTF-16LE without a mark")
            << "utf-16le.txt" << E::Utf16 << R::Nothing << "кодировка: UTF-16LE без метки порядка байтов;"
            << "записей: 1 вместо 7"
            << "сохраните файл в UTF-8: iconv -f UTF-16LE -t UTF-8 ";
        QTest::newRow("UTF-16BE with its mark")
            << "utf-16be-bom.txt" << E::Utf16 << R::Nothing << "кодировка: UTF-16BE с меткой порядка байтов;"
            << "записей: 1 вместо 7"
            << "iconv -f UTF-16 -t UTF-8 ";
        QTest::newRow("UTF-16BE without a mark")
            << "utf-16be.txt" << E::Utf16 << R::Nothing << "кодировка: UTF-16BE без метки порядка байтов;"
            << "записей: 1 вместо 7"
            << "iconv -f UTF-16BE -t UTF-8 ";
        // In UTF-8 п is D0 BF, which Windows-1251 shows as Рї. Encoding the text in Windows-1251
        // once more gives back the first bytes, and they are the right UTF-8.
        QTest::newRow("UTF-8 decoded twice, through Windows-1251")
            << "utf-8-decoded-twice.txt" << E::Utf8 << R::Windows1251
            << "кодировка: UTF-8, декодированный дважды (прочитан как Windows-1251 и снова сохранен в UTF-8);"
            << "игра читает файл как UTF-8 и спросит «РїСЂРёРІРµС‚» вместо «привет»"
            << "сохраните файл в UTF-8, сняв лишнее перекодирование: iconv -f UTF-8 -t WINDOWS-1251 ";
        QTest::newRow("UTF-8 decoded twice, through Windows-1252")
            << "utf-8-decoded-twice-as-windows-1252.txt" << E::Utf8 << R::Windows1252
            << "кодировка: UTF-8, декодированный дважды (прочитан как Windows-1252"
            << "вместо «привет»"
            << "iconv -f UTF-8 -t WINDOWS-1252 ";
        // The game asks the same wrong word as for the plain KOI8-R file, but this file is valid
        // UTF-8, so the encoding has to be told from the letters.
        QTest::newRow("KOI8-R read as Windows-1251, saved as UTF-8")
            << "koi8-r-read-as-windows-1251-saved-as-utf-8.txt" << E::Koi8R << R::Windows1251
            << "кодировка: KOI8-R, прочитанный как Windows-1251 и сохраненный в UTF-8;"
            << "игра читает файл как UTF-8 и спросит «РТЙЧЕФ» вместо «привет»"
            << "iconv -f UTF-8 -t WINDOWS-1251 ";
        // The bytes EF F0 E8 E2 E5 F2 are привет in Windows-1251 and ïðèâåò in Windows-1252. The
        // part of the fix looked for is its second step: the first step restores the bytes, and
        // this one reads them properly.
        QTest::newRow("Windows-1251 read as Windows-1252, saved as UTF-8")
            << "windows-1251-read-as-windows-1252-saved-as-utf-8.txt" << E::Windows1251 << R::Windows1252
            << "кодировка: Windows-1251, прочитанный как Windows-1252 и сохраненный в UTF-8;"
            << "и спросит «ïðèâåò» вместо «привет»"
            << "| iconv -f Windows-1251 -t UTF-8 > ";
    }

    void encodingsAreNamedAsTheyAre()
    {
        QFETCH(QString, file);
        QFETCH(DictionaryCheck::Encoding, encoding);
        QFETCH(EncodingGuess::ReadAs, resaved);
        QFETCH(QString, named);
        QFETCH(QString, gameDoes);
        QFETCH(QString, fix);
        const DictionaryCheck::Report report = DictionaryCheck::checkFile(fixture(file));
        const QString described = DictionaryCheck::describe(report);
        QCOMPARE(report.encoding, encoding);
        QCOMPARE(report.guess.resaved, resaved);
        QVERIFY2(described.contains(named), qPrintable(described));
        // The game reads these files as meant, so they must have no finding, and there is no fix
        // to look at.
        if (gameDoes.isEmpty()) {
            QVERIFY2(report.findings.isEmpty(), qPrintable(described));
            return;
        }
        // One finding, about the file: what the game does and how to mend it.
        QCOMPARE(report.findingCount(), 1);
        // An encoding the game misreads is reported once for the file, not once for each word it
        // spoils.
        const DictionaryCheck::Finding& finding = report.findings.constFirst();
        QCOMPARE(finding.kind, DictionaryCheck::Kind::FileEncoding);
        QVERIFY2(finding.text.contains(gameDoes), qPrintable(finding.text));
        QVERIFY2(finding.fix.contains(fix), qPrintable(finding.fix));
        QVERIFY2(
            described.contains(QStringLiteral("    как исправить: ") + finding.fix), qPrintable(described));
        // The words as meant: seven of them, as the file was written.
        QCOMPARE(report.entries, 7);
    }

    // The readings weighed against each other are not fooled by text that is what it
    // seems: Latin letters with accents, Russian abbreviations, words in capitals; and a
    // whole real dictionary is told apart in either 8-bit encoding.
    void whatIsWhatItSeemsStaysSo_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<DictionaryCheck::Encoding>("encoding");
        using E = DictionaryCheck::Encoding;
        // Accented Latin letters are also what Windows-1251 text looks like when read as
        // Windows-1252, so they could be mistaken for damaged Russian.
        QTest::newRow("accented Latin in UTF-8")
            << QStringLiteral("café\nnaïve\nschön\nGrüße\nfaçade\nrésumé\n").toUtf8() << E::Utf8;
        // Russian words in KOI8-R turn into capitals when read as Windows-1251, as привет becomes
        // РТЙЧЕФ, so text in real capitals is the case easiest to confuse.
        QTest::newRow("Russian abbreviations in UTF-8")
            << QStringLiteral("СССР\nРФ\nСНГ\nРСФСР\nСМИ\n").toUtf8() << E::Utf8;
        QStringEncoder cp1251("windows-1251");
        // Four letters are all there is to judge by: F8 F3 E1 E0 is шуба in Windows-1251 and ЬСАЮ
        // in KOI8-R.
        QTest::newRow("one short word in Windows-1251")
            << QByteArray(cp1251(QStringLiteral("шуба\n"))) << E::Windows1251;
        QTest::newRow("one word in UTF-8") << QStringLiteral("щётка\n").toUtf8() << E::Utf8;
        // The confusion in the other direction: CA CE D2 is КОТ in Windows-1251, but in KOI8-R it
        // is йнр, in the usual small letters.
        QTest::newRow("capitals in Windows-1251")
            << QByteArray(cp1251(QStringLiteral("КОТ\nДОМ\nЛЕС\nМОСКВА\nПРИВЕТ\nСЛОВО\n"))) << E::Windows1251;
        const QString shipped
            = QString::fromUtf8(bytesOf(QStringLiteral(LEXIQUESTER_SOURCE_DIR "/dic/dict")));
        QTest::newRow("the shipped dictionary in Windows-1251")
            << QByteArray(cp1251(shipped)) << E::Windows1251;
        QStringEncoder koi8r("KOI8-R");
        // Whether Qt knows KOI8-R depends on how it was built, so the row is added only where the
        // encoder works.
        if (koi8r.isValid())
            QTest::newRow("the shipped dictionary in KOI8-R") << QByteArray(koi8r(shipped)) << E::Koi8R;
    }

    void whatIsWhatItSeemsStaysSo()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(DictionaryCheck::Encoding, encoding);
        // The bytes are checked without a file; the first argument is just the name the report
        // shows.
        const DictionaryCheck::Report report = DictionaryCheck::check(QStringLiteral("d"), bytes);
        QCOMPARE(report.encoding, encoding);
        QCOMPARE(report.guess.resaved, EncodingGuess::ReadAs::Nothing);
    }

    // A UTF-16 file is made UTF-8 in its own bytes where that fits, as the copy makes it.
    void utf16IsMadeUtf8InPlaceAsByACopy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("bigEndian");
        // An encoder made this way writes no byte-order mark, so the row that needs one puts FF FE
        // in front itself.
        const auto le
            = [](const QString& text) { return QByteArray(QStringEncoder(QStringEncoder::Utf16LE)(text)); };
        QTest::newRow("ASCII and Cyrillic, with its mark")
            << QByteArray("\xFF\xFE") + le(QStringLiteral("кот*cat\nдом\n")) << false;
        QTest::newRow("big-endian, without a mark")
            << QByteArray(QStringEncoder(QStringEncoder::Utf16BE)(QStringLiteral("ёж\r\nлес"))) << true;
        // The dash takes two bytes in UTF-16 and three in UTF-8 (E2 80 94). At the very start the
        // output would overwrite input not yet read, so this text cannot be converted in its own
        // bytes.
        QTest::newRow("a dash runs ahead: copied") << le(QStringLiteral("—кот\nдом")) << false;
        // A pair takes four bytes in either encoding, but its two halves have to be read together.
        QTest::newRow("a pair of surrogates") << le(QStringLiteral("кот 😀\nдом")) << false;
        // The added byte is half a UTF-16 unit; both conversions must treat it alike and still
        // give valid UTF-8.
        QTest::newRow("a last odd byte") << le(QStringLiteral("кот\nдом")) + 'x' << false;
    }

    void utf16IsMadeUtf8InPlaceAsByACopy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, bigEndian);
        // The guess is filled in by hand, so the conversion is tested apart from the recognition
        // of the encoding.
        EncodingGuess::Guess guess;
        guess.encoding = DictionaryCheck::Encoding::Utf16;
        guess.bigEndian = bigEndian;
        const QByteArray copied = EncodingGuess::toUtf8(guess, bytes);
        QByteArray inPlace = bytes;
        // Changes the array it is given. The copy made by toUtf8() is the reference for the
        // result.
        EncodingGuess::makeUtf8(guess, inPlace);
        QCOMPARE(inPlace, copied);
        QVERIFY(QByteArrayView(copied).isValidUtf8());
        // The mark at the start of the input is not carried over into the text.
        QVERIFY(!copied.startsWith("\xEF\xBB\xBF"));
    }

    // The fix works: the command it gives turns the file into clean UTF-8.
    void theFixGivenMendsTheFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("KOI8-R") << "koi8-r.txt";
        QTest::newRow("UTF-16LE") << "utf-16le.txt";
        QTest::newRow("UTF-16BE with its mark") << "utf-16be-bom.txt";
        QTest::newRow("UTF-8 decoded twice") << "utf-8-decoded-twice.txt";
        QTest::newRow("KOI8-R through Windows-1251") << "koi8-r-read-as-windows-1251-saved-as-utf-8.txt";
        QTest::newRow("hunspell") << "hunspell.dic";
    }

    // Runs the suggested command in a shell exactly as a user would paste it, then checks the file
    // again.
    void theFixGivenMendsTheFile()
    {
        QFETCH(QString, file);
        if (QStandardPaths::findExecutable(QStringLiteral("iconv")).isEmpty())
            QSKIP("iconv is not installed");
        QTemporaryDir folder;
        // Works on a copy because the command replaces the file. The Cyrillic name has to get
        // through the command unharmed too.
        const QString copy = folder.filePath(QStringLiteral("словарь"));
        QVERIFY(QFile::copy(fixture(file), copy));
        const DictionaryCheck::Report report = DictionaryCheck::checkFile(copy);
        QVERIFY(!report.findings.isEmpty());
        const QString fix = report.findings.constFirst().fix;
        // The command follows the first colon and space: "сохраните файл в UTF-8: iconv -f KOI8-R"
        // gives "iconv -f KOI8-R". A reworded fix must keep that form.
        const QString command = fix.mid(fix.indexOf(QStringLiteral(": ")) + 2);
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), command });
        QVERIFY(shell.waitForFinished(10000));
        QCOMPARE(shell.exitCode(), 0);
        const DictionaryCheck::Report mended = DictionaryCheck::checkFile(copy);
        QVERIFY2(mended.findings.isEmpty(), qPrintable(DictionaryCheck::describe(mended)));
        QCOMPARE(mended.encoding, DictionaryCheck::Encoding::Utf8);
        // Valid UTF-8 could still hold the wrong words, so a known word is looked for in its
        // bytes: абажур from the hunspell list, привет from the others.
        QVERIFY(bytesOf(copy).contains("\xD0\xB0\xD0\xB1\xD0\xB0\xD0\xB6\xD1\x83\xD1\x80") // абажур
            || bytesOf(copy).contains("\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82")); // привет
    }

    // A hunspell list is named as such, with the fix, in any encoding; a word list whose
    // first word is a number is not one.
    void hunspellListsAreNamed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("hunspell");
        QTest::addColumn<bool>("koi8r");
        QTest::newRow("UTF-8") << bytesOf(fixture("hunspell.dic")) << true << false;
        QTest::newRow("KOI8-R") << bytesOf(fixture("hunspell-koi8-r.dic")) << true << true;
        // The first line matches the number of words after it, but no word carries a flag after a
        // slash, and that is not enough for a hunspell list.
        QTest::newRow("a count without flags")
            << QByteArray("3\n\xD0\xBA\xD0\xBE\xD1\x82\n\xD0\xB4\xD0\xBE\xD0\xBC\n\xD0\xBB\xD0\xB5\xD1\x81\n")
            << false << false;
        // Seven entries follow the number, far from 1812, and a single slash does not outweigh
        // that.
        QTest::newRow("a year, then words, one with a slash") << QByteArray(
            "1812\n\xD0\xB8/\xD0\xB8\xD0\xBB\xD0\xB8\n\xD0\xBA\xD0\xBE\xD1\x82\n\xD0\xB4\xD0\xBE\xD0\xBC\n"
            "a\nb\nc\nd\n") << false << false;
    }

    void hunspellListsAreNamed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, hunspell);
        QFETCH(bool, koi8r);
        // The name is given with its folder because the fix repeats it in the command checked
        // below.
        const DictionaryCheck::Report report = DictionaryCheck::check(QStringLiteral("dic/ru_RU.dic"), bytes);
        QCOMPARE(report.counts[size_t(DictionaryCheck::Kind::Hunspell)], hunspell ? 1 : 0);
        QCOMPARE(report.encoding == DictionaryCheck::Encoding::Koi8R, koi8r);
        if (hunspell) {
            const QString described = DictionaryCheck::describe(report);
            QVERIFY2(
                described.contains(QStringLiteral("это словарь hunspell (.dic)")), qPrintable(described));
            // The first line of such a list is the number of its words, which the game would take
            // for a word.
            QVERIFY2(described.contains(QStringLiteral("игра спросит «5» как слово")), qPrintable(described));
            QVERIFY2(described.contains(QStringLiteral("например «абажур/I»")), qPrintable(described));
            // tail drops the line with the count, and cut keeps what stands before the slash, so
            // абажур/I becomes абажур. The result goes to a new file that replaces the old one
            // only if the command before it succeeded.
            QVERIFY2(described.contains(
                         QStringLiteral("tail -n +2 dic/ru_RU.dic | cut -d/ -f1 > dic/ru_RU.dic.new "
                                        "&& mv dic/ru_RU.dic.new dic/ru_RU.dic")),
                qPrintable(described));
        }
    }

    // Every control character, in the word, the explanation or the file's name, is said as
    // <U+XXXX> and never written as it is.
    void controlCharactersAreShownNeverWritten_data()
    {
        // The first column is put into the file as it is; the second is how the report must spell
        // it.
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char* name, const QString& c, const char* shown) {
            QTest::newRow(name) << c << QString::fromLatin1(shown);
        };
        row("BEL", QStringLiteral("\a"), "<U+0007>");
        row("backspace", QStringLiteral("\b"), "<U+0008>");
        row("vertical tab", QStringLiteral("\v"), "<U+000B>");
        row("form feed", QStringLiteral("\f"), "<U+000C>");
        // Only the control characters are replaced. The printable rest of the sequence stays
        // readable, and without its ESC it does nothing to a terminal.
        row("ESC, retitling", QStringLiteral("\x1b]0;title\a"), "<U+001B>]0;title<U+0007>");
        row("ESC, clearing", QStringLiteral("\x1b[2J\x1b[H"), "<U+001B>[2J<U+001B>[H");
        row("ESC, colouring", QStringLiteral("\x1b[31m"), "<U+001B>[31m");
        row("unit separator", QStringLiteral("\x1f"), "<U+001F>");
        row("DEL", QStringLiteral("\x7f"), "<U+007F>");
        row("C1 next line", QString(QChar(0x85)), "<U+0085>");
        row("C1 control sequence introducer", QString(QChar(0x9B)) + QStringLiteral("2J"), "<U+009B>2J");
        row("C1 operating system command", QString(QChar(0x9D)), "<U+009D>");
        row("right-to-left override", QString(QChar(0x202E)), "<U+202E>");
        row("left-to-right isolate", QString(QChar(0x2066)), "<U+2066>");
        row("zero-width space", QString(QChar(0x200B)), "<U+200B>");
        row("byte-order mark inside a line", QString(QChar(0xFEFF)), "<U+FEFF>");
        row("line separator", QString(QChar(0x2028)), "<U+2028>");
        row("paragraph separator", QString(QChar(0x2029)), "<U+2029>");
        // Lies beyond U+FFFF and is stored as two units, yet must be shown as one character with
        // five digits.
        row("language tag", QString::fromUcs4(U"\U000E0001"), "<U+E0001>");
    }

    void controlCharactersAreShownNeverWritten()
    {
        QFETCH(QString, character);
        QFETCH(QString, shown);
        QTemporaryDir folder;
        // The marker %1 is replaced by the character, once inside the word and once inside the
        // explanation.
        for (const QString& line :
            { QStringLiteral("сло%1во*пояснение"), QStringLiteral("слово*пояс%1нение") }) {
            // The file's name carries the character as well, since the report prints the name.
            const QString name = folder.filePath(QStringLiteral("словарь") + character);
            QVERIFY(writeBytes(name, (QStringLiteral("кот\n") + line.arg(character) + u'\n').toUtf8()));
            const DictionaryCheck::Report report = DictionaryCheck::checkFile(name);
            const QString described = DictionaryCheck::describe(report);
            QCOMPARE(firstHidden(described), char32_t(0));
            QVERIFY2(described.contains(QStringLiteral("словарь") + shown + u'\n'),
                qPrintable(described)); // the name
            // One finding for the line, even in the rows with several control characters, such as
            // ESC and BEL.
            QCOMPARE(report.counts[size_t(DictionaryCheck::Kind::ControlCharacter)], 1);
            const DictionaryCheck::Finding& finding = report.findings.constFirst();
            QCOMPARE(finding.line, 2);
            // Takes the first code without its brackets: from "<U+001B>[31m" it gets "U+001B", the
            // character the finding must name.
            const QString code = shown.mid(1, shown.indexOf(u'>') - 1);
            QVERIFY2(finding.text.startsWith(QStringLiteral("управляющий знак %1 в ").arg(code)),
                qPrintable(finding.text));
            // The word is quoted whole in the finding, with the code standing where the character
            // was.
            if (line.startsWith(QStringLiteral("сло%")))
                QVERIFY2(finding.text.contains(QStringLiteral("«сло") + shown + QStringLiteral("во»")),
                    qPrintable(finding.text));
            QVERIFY(QFile::remove(name));
        }
    }

    // The real program on a file of escape codes, and on random bytes: nothing on its
    // output would act on a terminal.
    void theProgramWritesNoControlCharacter()
    {
        QTemporaryDir folder;
        QStringList files { fixture("escape-codes.txt"), fixture("koi8-r.txt"), fixture("utf-16le.txt") };
        // With a fixed seed the eight random files are the same in each run, so a failure can be
        // repeated.
        QRandomGenerator random(2718);
        for (int i = 0; i < 8; ++i) {
            QByteArray bytes(4096, Qt::Uninitialized);
            // A quarter of the bytes are drawn from 0 to 31 and the rest from all 256 values, so
            // about one byte in three is such a control.
            for (char& b : bytes) // line breaks and controls often, every byte sometimes
                b = char(random.bounded(4) == 0 ? random.bounded(0x20) : random.bounded(256));
            files.append(folder.filePath(QStringLiteral("random-%1").arg(i)));
            QVERIFY(writeBytes(files.last(), bytes));
        }
        for (const QString& file : files) {
            const CheckDicRun::Outcome outcome = CheckDicRun::run(
                QStringLiteral(LEXIQUESTER_PROGRAM), file, folder.filePath(QStringLiteral("out")));
            // Every one of these files has something to report. The status also shows that the
            // program reached its normal end, not a crash.
            QCOMPARE(outcome.exitCode, 1);
            QVERIFY2(terminalBytesAreInert(outcome.output), outcome.output.constData());
        }
    }

    // Findings of one kind are shown for their first lines and then counted.
    void manyFindingsOfOneKindAreCounted()
    {
        QByteArray bytes;
        for (int i = 0; i < 100; ++i)
            bytes += "\xD0\xBA\xD0\xBE\xD1\x82\n"; // кот, 99 times again
        for (int i = 0; i < 30; ++i)
            bytes += "\n";
        bytes += "\xD0\xB4\xD0\xBE\xD0\xBC*\n"; // дом with an empty explanation, once
        const DictionaryCheck::Report report = DictionaryCheck::check(QStringLiteral("many"), bytes);
        QCOMPARE(report.counts[size_t(DictionaryCheck::Kind::Duplicate)], 99);
        QCOMPARE(report.counts[size_t(DictionaryCheck::Kind::EmptyLine)], 30);
        QCOMPARE(report.counts[size_t(DictionaryCheck::Kind::EmptyExplanation)], 1);
        // The list keeps the first 20 findings of a kind, while the counts go on: 99 duplicates
        // and 30 empty lines give 20 each, and the explanation adds one.
        QCOMPARE(report.findings.size(), 20 + 20 + 1);
        QCOMPARE(report.findingCount(), 130);
        const QString described = DictionaryCheck::describe(report);
        QVERIFY2(described.contains(QStringLiteral("  строка 21: слово «кот» уже было в строке 1\n")),
            qPrintable(described));
        QVERIFY(!described.contains(QStringLiteral("  строка 22: ")));
        QVERIFY(described.contains(QStringLiteral("  строка 120: пустая строка")));
        QVERIFY(!described.contains(QStringLiteral("  строка 121: ")));
        QVERIFY(described.contains(QStringLiteral("  строка 131: пустое пояснение")));
        // What is left out is the count less the 20 shown: 99 - 20 = 79 here and 30 - 20 = 10 for
        // the empty lines.
        QVERIFY2(described.contains(QStringLiteral("  …и еще 79 (повторы слов), кроме показанных 20\n")),
            qPrintable(described));
        QVERIFY(described.contains(QStringLiteral("  …и еще 10 (пустые строки), кроме показанных 20\n")));
        QVERIFY(described.endsWith(QStringLiteral("  замечаний: 130\n")));
        // One line for the name, one for the encoding, 41 findings, two lines for those left out
        // and the total make 46.
        QCOMPARE(described.count(u'\n'), 1 + 1 + 41 + 2 + 1);
    }

    // Duplicates by the judging rule in every encoding the check reads, each at the line it
    // first occurred on: case aside, and across the lines' own encodings.
    void duplicatesAreFoundByTheJudgingRule()
    {
        const QString words = QStringLiteral("кот\nдом\nКОТ*cat\nёж\nДом\nЁЖ\n");
        QStringEncoder koi8r("KOI8-R");
        QList<QByteArray> files { words.toUtf8(),
            QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(words) };
        if (koi8r.isValid())
            files.append(koi8r(words));
        for (const QByteArray& bytes : files) {
            const DictionaryCheck::Report report = DictionaryCheck::check(QStringLiteral("d"), bytes);
            QStringList said;
            for (const DictionaryCheck::Finding& finding : report.findings) {
                // Files the game misreads also have a finding about their encoding, which is
                // passed over here so that all the files can share one expected list.
                if (finding.kind == DictionaryCheck::Kind::Duplicate)
                    said.append(QStringLiteral("%1: %2").arg(finding.line).arg(finding.text));
            }
            QCOMPARE(said,
                (QStringList { "3: слово «КОТ» уже было в строке 1", "5: слово «Дом» уже было в строке 2",
                    "6: слово «ЁЖ» уже было в строке 4" }));
        }
    }

    // Where each line is read in its own encoding, the same bytes of a word on two lines can
    // be two words: кот in UTF-8, and the same bytes in a line of Windows-1251, which the
    // game asks as «РєРѕС‚».
    void equalBytesInLinesOfTwoEncodingsAreTwoWords()
    {
        const QByteArray bytes = "\xD0\xBA\xD0\xBE\xD1\x82\n\xD0\xBA\xD0\xBE\xD1\x82*\xEF\xB8\xF1\n"
                                 "\xD0\xB4\xD0\xBE\xD0\xBC\n\xD0\xBB\xD0\xB5\xD1\x81\n";
        const DictionaryCheck::Report report = DictionaryCheck::check(QStringLiteral("d"), bytes);
        QCOMPARE(report.encoding, DictionaryCheck::Encoding::Mixed);
        QCOMPARE(report.counts[size_t(DictionaryCheck::Kind::Duplicate)], 0);
        // Three lines are UTF-8, so the second is the odd one out and the one reported.
        QCOMPARE(report.counts[size_t(DictionaryCheck::Kind::OtherEncodingLine)], 1);
    }

    // Nothing that is no regular file is read, and every reason is Russian.
    void unreadableFilesSayWhyInRussian_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a named pipe") << "fifo"
                                      << "не читается: Это именованный канал (FIFO), а не обычный файл.";
        QTest::newRow("a device") << "device"
                                  << "не читается: Это устройство, а не обычный файл.";
        QTest::newRow("a socket") << "socket"
                                  << "не читается: Это сокет, а не обычный файл.";
        QTest::newRow("a folder") << "folder"
                                  << "не читается: Это папка, а не файл.";
        QTest::newRow("no such file") << "missing"
                                      << "не читается: Такого файла или папки нет.";
        QTest::newRow("too large") << "large"
                                   << "не читается: Файл больше 128 МиБ.";
    }

    void unreadableFilesSayWhyInRussian()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        // The kind serves as the file's name too. For "missing" no branch below applies and
        // nothing is created.
        const QString path = folder.filePath(kind);
        const QByteArray native = QFile::encodeName(path);
        int socketFd = -1;
        if (kind == u"fifo") {
            // Opening a pipe for reading waits until somebody writes to it, so a check that did
            // not look at the type first would hang here.
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (kind == u"device") {
            // A link to an existing device needs no special rights. The check has to judge what
            // the link points to, and /dev/zero has no end to read up to.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == u"socket") {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            // sun_path is a small fixed array. A path that fills it is refused as well, so that a
            // zero byte remains after the copy.
            if (size_t(native.size()) >= sizeof(address.sun_path))
                QSKIP("the temporary folder's path is too long for a socket");
            std::copy(native.begin(), native.end(), address.sun_path);
            // Binding is what creates the socket's file in the folder.
            QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        } else if (kind == u"folder") {
            QVERIFY(QDir(folder.path()).mkdir(kind));
        } else if (kind == u"large") {
            QVERIFY(writeBytes(path, "x"));
            // Stretches the one-byte file to one byte over the limit. The added part is a hole, so
            // on most file systems it takes up no real space.
            QCOMPARE(::truncate(native.constData(), DictionaryFile::MaximumSize + 1), 0);
        }
        const DictionaryCheck::Report report = DictionaryCheck::checkFile(path);
        // Closed before the comparisons, because a failed one leaves the function at once.
        if (socketFd >= 0)
            ::close(socketFd);
        QVERIFY(!report.readable);
        QCOMPARE(report.findings.size(), 1);
        QCOMPARE(report.findings.constFirst().text, reason);
    }

    // Memory follows the distinct words, not the lines, and what is printed stays short:
    // measured on the real program. A 128 MiB file held under 300 MiB is `make bench`'s
    // figure; here a 16 MiB file of each kind is held to the same proportion, above what
    // the program takes for a file of four words.
    void memoryFollowsTheDistinctWords_data()
    {
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("exitCode");
        // Distinct numbers are a clean dictionary, hence status 0. The repeated word is reported
        // as a duplicate and the UTF-16 file for its encoding, hence 1.
        QTest::newRow("distinct numbers") << int(CheckDicRun::Content::DistinctNumbers) << 0;
        QTest::newRow("one word repeated") << int(CheckDicRun::Content::OneWordRepeated) << 1;
        QTest::newRow("UTF-16 Cyrillic") << int(CheckDicRun::Content::Utf16Cyrillic) << 1;
    }

    void memoryFollowsTheDistinctWords()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP(
            "memory is not measured in the sanitizer build: AddressSanitizer's shadow memory and quarantine "
            "are most of it");
#endif
        QFETCH(int, content);
        QFETCH(int, exitCode);
        QTemporaryDir folder;
        const QString program = QStringLiteral(LEXIQUESTER_PROGRAM);
        // The peak for a tiny file is what the program needs in any case, and it is subtracted
        // below so that the growth with the file's size remains.
        const CheckDicRun::Outcome small
            = CheckDicRun::run(program, fixture("clean-utf8.txt"), folder.filePath(QStringLiteral("out")));
        QCOMPARE(small.exitCode, 0);
        constexpr qint64 Size = qint64(16) << 20;
        const QString file = folder.filePath(QStringLiteral("large"));
        QVERIFY(CheckDicRun::write(file, Size, CheckDicRun::Content(content)));
        const CheckDicRun::Outcome large
            = CheckDicRun::run(program, file, folder.filePath(QStringLiteral("out")));
        QCOMPARE(large.exitCode, exitCode);
        // Growth in bytes for each byte of the file: 32768 KiB more for 16 MiB would be 2.0. At
        // the limit of 2.1 a file of 128 MiB would add 268.8 MiB, which leaves about 31 MiB for
        // the program itself.
        const double perByte = double(large.peakKiB - small.peakKiB) * 1024 / double(Size);
        qInfo("%s: %ld KiB at most (%ld for four words), %.2f bytes a byte of the file, %.2f s",
            QTest::currentDataTag(), large.peakKiB, small.peakKiB, perByte, large.seconds);
        // 128 MiB at this proportion, with what four words take, is under 300 MiB.
        QVERIFY2(perByte <= 2.1, qPrintable(QString::number(perByte)));
        // Holds although a file may have a great many findings, because each kind is listed 20
        // times at most and then counted.
        QVERIFY2(large.output.count('\n') <= 30, large.output.constData());
    }

    // The exit status: 0 when every file is clean, 1 when any has a finding; with no file
    // named, every file of the folder.
    void exitStatus()
    {
        QCOMPARE(
            DictionaryCheck::run({ fixture("clean-utf8.txt"), fixture("clean-cp1251.txt") }, QString()), 0);
        // One file with a finding is enough for status 1, although the other is clean.
        QCOMPARE(DictionaryCheck::run({ fixture("clean-utf8.txt"), fixture("duplicate.txt") }, QString()), 1);
        QTemporaryDir folder;
        QVERIFY(QFile::copy(fixture("clean-utf8.txt"), folder.filePath("dict")));
        // No file is named, so the files to check come from the folder.
        QCOMPARE(DictionaryCheck::run({}, folder.path()), 0);
        // Adding a file with a finding turns the status from 0 to 1, which shows that the folder
        // is read whole and not just its dict.
        QVERIFY(QFile::copy(fixture("empty-line.txt"), folder.filePath("other")));
        QCOMPARE(DictionaryCheck::run({}, folder.path()), 1);
    }
};

// No window and no display are needed, since the check works on files and text and the real
// program runs as a separate process.
QTEST_GUILESS_MAIN(TestDictionaryCheck)
#include "tst_dictionarycheck.moc"
