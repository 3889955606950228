/*
 * Runs the dictionary check over small prepared files and over the dictionaries in the source
 * tree. checkFile reads one file into a report of its encoding, entry count and findings, describe
 * turns that report into the text a person reads, and run does the whole job for a list of files
 * or a folder and gives the exit status. Most tests check the report first and then look for the
 * same facts in the described text. The prepared files are found through an environment variable,
 * the source tree through a macro set when the test is built.
 */
#include "core/dictionary/DictionaryCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets the enum travel through QVariant-based test columns, so that addColumn and QFETCH accept
// it. The macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(DictionaryCheck::Encoding)

#ifndef LEXIQUESTER_SOURCE_DIR
#error "LEXIQUESTER_SOURCE_DIR names the source tree"
#endif

namespace {

QString fixture(const QString& name)
{
    // With the variable unset the path begins at "/check-dic/", so the files are not found and the
    // checks for a readable report fail.
    return qEnvironmentVariable("LEXIQUESTER_TEST_DATA") + QStringLiteral("/check-dic/") + name;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file, so this serves
    // only to compare contents before and after a check.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The dictionary check: each kind of finding reported at its line, clean files and the
// shipped dictionaries without any, and the files left as they were.
class TestDictionaryCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row names a file with exactly one fault, the line it stands on, counted from 1, and a
    // part of the message. The words quoted in the messages may mix alphabets: the "o" in «кoт» of
    // the first row is Latin.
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
        // The content is read before the check so that the last comparison can show that checking
        // writes nothing back.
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
        // Three lines in one encoding and one in the other add up to the four entries, so each
        // line is counted under a single encoding.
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
        // The macro must expand to a string literal, which the compiler joins with the text after
        // it. These rows fail when an edit to a shipped dictionary brings in anything the check
        // reports.
        QTest::newRow("shipped dict") << QStringLiteral(LEXIQUESTER_SOURCE_DIR "/dic/dict");
        QTest::newRow("shipped russian") << QStringLiteral(LEXIQUESTER_SOURCE_DIR "/dic/russian");
    }

    void cleanFilesHaveNoFinding()
    {
        QFETCH(QString, path);
        const DictionaryCheck::Report report = DictionaryCheck::checkFile(path);
        QVERIFY(report.readable);
        // A file that was read as empty must not pass for one without faults, so at least one
        // entry is asked for first.
        QVERIFY(report.entries > 0);
        QVERIFY2(report.findings.isEmpty(), qPrintable(DictionaryCheck::describe(report)));
        QVERIFY(DictionaryCheck::describe(report).endsWith(QStringLiteral("  замечаний нет\n")));
    }

    // A file that is not there is reported, not thrown: the report is marked unreadable and its
    // one finding carries the reason after a fixed opening.
    void anUnreadableFileIsAFinding()
    {
        const DictionaryCheck::Report report = DictionaryCheck::checkFile(fixture("no-such-file"));
        QVERIFY(!report.readable);
        QCOMPARE(report.findings.size(), 1);
        QVERIFY(report.findings.constFirst().text.startsWith(QStringLiteral("не читается: ")));
    }

    // The exit status: 0 when every file is clean, 1 when any has a finding; with no file
    // named, every file of the folder.
    void exitStatus()
    {
        QCOMPARE(
            DictionaryCheck::run({ fixture("clean-utf8.txt"), fixture("clean-cp1251.txt") }, QString()), 0);
        // One file with a finding is enough for status 1, even though the file before it is clean.
        QCOMPARE(DictionaryCheck::run({ fixture("clean-utf8.txt"), fixture("duplicate.txt") }, QString()), 1);
        // The folder starts empty and is removed when the test ends, so its content is exactly
        // what is copied in here.
        QTemporaryDir folder;
        QVERIFY(QFile::copy(fixture("clean-utf8.txt"), folder.filePath("dict")));
        // With an empty list of files the folder given second is searched. It holds one clean file
        // at first, and the faulty copy added next changes the status from 0 to 1.
        QCOMPARE(DictionaryCheck::run({}, folder.path()), 0);
        QVERIFY(QFile::copy(fixture("empty-line.txt"), folder.filePath("other")));
        QCOMPARE(DictionaryCheck::run({}, folder.path()), 1);
    }
};

QTEST_GUILESS_MAIN(TestDictionaryCheck)
#include "tst_dictionarycheck.moc"
