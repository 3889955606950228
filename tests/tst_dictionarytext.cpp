/*
 * Checks how dictionary bytes are turned into entries and how unusable files are turned down. The
 * byte-level cases build a QByteArray in memory and compare what DictionaryFile::parse() or
 * index() makes of it with entries written out by hand or worked out by a second, simpler reading.
 * The file-level cases put a file under dic/ through GameFixture, load it by name, and look at the
 * dialogs and the word queue, then often at a refill too. Qt Test runs a slot once for each row
 * its _data slot adds, so the column names must match those in QFETCH. No state passes between
 * cases, as each fixture is local.
 */
#include "GameFixture.h"
#include "TestText.h"
#include "core/dictionary/DictionaryFile.h"
#include "core/platform/Failure.h"
#include "core/platform/SystemReason.h"
#include "core/text/FileText.h"
#include "core/text/LineSplitter.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// How a dictionary file becomes entries: the encodings, line by line where they
// mix; one text shared by every entry; files that are no regular files refused.
class TestDictionaryText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mixedEncodingsReadLineByLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        const QByteArray utf8 = QStringLiteral("ёжик").toUtf8();
        // Both encodings lie in one buffer, so no single decoder fits the whole file. The final
        // line break closes the third entry and does not open an empty fourth one.
        QTest::newRow("1251 file with a UTF-8 line appended")
            << cp1251(QStringLiteral("кот*cat\r\nпёс\r\n")) + utf8 + "\n"
            << QStringList { QStringLiteral("кот*cat"), QStringLiteral("пёс"), QStringLiteral("ёжик") };
        QTest::newRow("UTF-8 file with a 1251 line in the middle")
            << QStringLiteral("один\n").toUtf8() + cp1251(QStringLiteral("два*two")) + "\n"
                + QStringLiteral("три").toUtf8()
            << QStringList { QStringLiteral("один"), QStringLiteral("два*two"), QStringLiteral("три") };
        // A lone CR ends a line here. "cat" and "dog" hold only bytes below 0x80, which both
        // encodings read alike, so only the middle line has to be judged.
        QTest::newRow("ASCII lines read the same either way")
            << QByteArray("cat\r") + cp1251(QStringLiteral("щи")) + "\rdog\r"
            << QStringList { QStringLiteral("cat"), QStringLiteral("щи"), QStringLiteral("dog") };
        QTest::newRow("a byte-order mark opens a mixed file")
            << QByteArray("\xEF\xBB\xBF") + utf8 + "\n" + cp1251(QStringLiteral("ёж"))
            << QStringList { QStringLiteral("ёжик"), QStringLiteral("ёж") };
        // The mark is dropped at the start of the second line too, where two files joined end to
        // end would leave it. Left in, it would make the entry differ from "два" by an invisible
        // character.
        QTest::newRow("a byte-order mark opening a later line of a UTF-8 file")
            << QStringLiteral("один\n").toUtf8() + QByteArray("\xEF\xBB\xBF")
                + QStringLiteral("два\n").toUtf8()
            << QStringList { QStringLiteral("один"), QStringLiteral("два") };
        // The empty line between the letters stays as an entry of its own. The length 8 is passed
        // because a QByteArray made from a plain literal would stop at the leading NUL, and the
        // hidden text would never reach the parser.
        QTest::newRow("empty lines and the NUL that ends the text")
            << cp1251(QStringLiteral("а\n\nб")) + "\n" + utf8 + QByteArray("\0hidden\n", 8)
            << QStringList { QStringLiteral("а"), QString(), QStringLiteral("б"), QStringLiteral("ёжик") };
        QTest::newRow("ASCII before the first UTF-8 letter of a line") << cp1251(QStringLiteral("кот\n"))
                + "ab " + utf8 << QStringList { QStringLiteral("кот"), QStringLiteral("ab ёжик") };
        // D0 B0 alone would be the UTF-8 letter "а", but FF can occur in no UTF-8 text, so the
        // whole line falls back: D0 is "Р", B0 is "°" and FF is "я". The verdict covers one line
        // only, and its neighbours keep theirs.
        QTest::newRow("a line that opens like UTF-8 and is not is Windows-1251")
            << QStringLiteral("ок\n").toUtf8() + QByteArray("ab\xD0\xB0\xFF\r\nc")
            << QStringList { QStringLiteral("ок"), QStringLiteral("abР°я"), QStringLiteral("c") };
        // D0 announces a two-byte sequence, but the text ends there. It has to be read as the one
        // Windows-1251 letter "Р", without looking past the end of the buffer.
        QTest::newRow("a cut UTF-8 sequence at the end is Windows-1251") << QStringLiteral("ок\n").toUtf8()
                + QByteArray("\xD0") << QStringList { QStringLiteral("ок"), QStringLiteral("Р") };
    }

    void mixedEncodingsReadLineByLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        QCOMPARE(DictionaryFile::parse(bytes), entries);
        // Every letter counts once, however many bytes it took.
        QCOMPARE(DictionaryFile::parse(bytes).last().size(), entries.last().size());
    }

    // Lines of random bytes from the edges of UTF-8 (surrogates, overlong forms, the last
    // code point, cut sequences, byte-order marks) read as Qt's own decoders read them: a
    // line whose first byte beyond ASCII opens a sequence and that is valid UTF-8 from
    // there on is UTF-8, with a byte-order mark that opens it dropped; any other is
    // Windows-1251 from that byte on.
    void eachLineReadsAsQtsDecodersReadIt()
    {
        // No piece holds CR, LF or NUL, so whatever is strung together stays one line and the
        // entries match the loop's turns one to one. A new piece must keep to this.
        const QList<QByteArray> pieces { "a", " ", "*", "\xD0\xB0", "\xD1\x91", "\xC2\x80", "\xDF\xBF",
            "\xE0\xA0\x80", "\xE0\x9F\xBF", "\xED\x9F\xBF", "\xED\xA0\x80", "\xEF\xBF\xBF", "\xEF\xBB\xBF",
            "\xF0\x90\x80\x80", "\xF0\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80",
            "\xF5\x80\x80\x80", "\xC0\x80", "\xC1\xBF", "\xD0", "\xE2\x82", "\x80", "\xFF", "\xE9" };
        QStringDecoder cp1251decoder("windows-1251");
        quint32 seed = 12345;
        // The fixed seed gives the same bytes on each run, so a failure can be repeated. The
        // unsigned product wraps at 32 bits by design. The callers shift the result right because
        // the low bits of such a generator repeat after short cycles.
        const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        QByteArray bytes;
        QStringList expected;
        for (int line = 0; line < 5000; ++line) {
            QByteArray text;
            // The top four bits give 0 to 15 pieces. A count of 0 makes an empty line, which is
            // expected back as an empty entry.
            const int count = int(next() >> 28);
            for (int i = 0; i < count; ++i)
                text += pieces.at(qsizetype((next() >> 16) % quint32(pieces.size())));
            // Ends at the first byte beyond ASCII, or at the size of the text if there is none. In
            // that case the rest is empty, "opens" is false, and the Latin-1 branch below yields
            // the whole line.
            qsizetype first = 0;
            while (first < text.size() && uchar(text.at(first)) < 0x80)
                ++first;
            const QByteArrayView rest = QByteArrayView(text).sliced(first);
            // A sequence can open only with a byte from C2 to F4 followed by one from 80 to BF.
            // For "a" and then E2 82, first is 1 and this holds, but the sequence is cut short, so
            // isValidUtf8() fails and the line is read as Windows-1251 after all.
            const bool opens = first < text.size() && uchar(text.at(first)) >= 0xC2
                && uchar(text.at(first)) <= 0xF4 && first + 1 < text.size()
                && (uchar(text.at(first + 1)) & 0xC0) == 0x80;
            QString decoded;
            if (opens && rest.isValidUtf8()) {
                // A new decoder for each line, because it drops a byte-order mark only at the
                // start of its input. It is given the whole text and not just the rest: a mark
                // that follows ASCII letters does not open the line and has to stay.
                QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
                decoded = QString(utf8.decode(text));
            } else {
                // Bytes below 0x80 are the same characters in Latin-1 and Windows-1251, so
                // splitting the line at "first" changes no letter.
                decoded = QString::fromLatin1(text.first(first)) + QString(cp1251decoder.decode(rest));
            }
            bytes += text + "\n";
            expected.append(decoded);
        }
        QCOMPARE(DictionaryFile::parse(bytes), expected);
    }

    // With a single encoding, reading line by line must give just what decoding everything first
    // and splitting afterwards gives. The rows therefore hold only input, and the expected list is
    // computed in the test.
    void aFileOfOneEncodingReadsAsTheWholeFileDecodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Windows-1251") << cp1251(QStringLiteral("кот*cat\r\nпёс\r\n*note\r\nЁЖ\n\nя"));
        QTest::newRow("UTF-8") << QStringLiteral("кот*cat\nпёс\r\n*note\rЁЖ").toUtf8();
        QTest::newRow("UTF-8 with a byte-order mark")
            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("ёж").toUtf8();
        QTest::newRow("binary") << QByteArray("\x81\xFF\x98\r\n\x01\x7F", 6);
        QTest::newRow("line breaks only") << QByteArray("\r\n\n\r\r");
    }

    void aFileOfOneEncodingReadsAsTheWholeFileDecodes()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(DictionaryFile::parse(bytes), LineSplitter::split(FileText::decode(bytes)));
    }

    void entriesShareTheFilesBytes()
    {
        QByteArray bytes;
        for (int i = 0; i < 1000; ++i)
            bytes += cp1251(QStringLiteral("слово%1*пояснение\r\n").arg(i));
        // A thousand lines closed by CR LF make a thousand entries, with none after the last
        // break. The last entry is asked for before the first, so a lookup may not rely on the
        // order of the calls.
        const DictionaryText text = DictionaryFile::index(bytes);
        QCOMPARE(text.count(), 1000);
        QCOMPARE(text.entry(999), QStringLiteral("слово999*пояснение"));
        QCOMPARE(text.entry(0), QStringLiteral("слово0*пояснение"));
        // The bytes are held as they were read, not copied, and decoded an entry at a time.
        QCOMPARE(text.bytes().constData(), bytes.constData());
    }

    // Entries are found by counting line breaks in blocks of the file: every entry reads
    // the same asked for alone as read in order, wherever its line lies (across a block's
    // edge, a CR LF cut by one, a line longer than a block), with CR, LF and CR LF mixed.
    void everyEntryIsFoundWhereverItLies_data()
    {
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QByteArray>("afterText");
        QTest::newRow("ends in a line break") << QString() << QByteArray();
        QTest::newRow("ends in a line without one") << QStringLiteral("конец") << QByteArray();
        QTest::newRow("a NUL ends the text") << QString() << QByteArray("\0hidden\r\nlines\n", 16);
    }

    void everyEntryIsFoundWhereverItLies()
    {
        QFETCH(QString, lastLine);
        QFETCH(QByteArray, afterText);
        const QString letters = QStringLiteral("abcxyz абвгдеёжзийклмнопрстуфхцчшщъыьэюя*");
        const QList<QByteArray> ends { "\r", "\n", "\r\n" };
        quint32 seed = 2024;
        const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        QByteArray bytes;
        QStringList expected;
        for (int line = 0; line < 20000; ++line) {
            const int length = line % 2500 == 7 ? 4000 + int(next() % 6000) : int(next() % 30);
            QString text;
            for (int i = 0; i < length; ++i)
                text += letters.at(qsizetype(next() % quint32(letters.size())));
            QByteArray end = ends.at(qsizetype(next() % 3));
            // Take "ab" ended by CR, then an empty line ended by LF: the bytes would be "ab", CR,
            // LF, which is one line, while the expected list would hold two. Ending the empty line
            // with CR keeps the two in step.
            if (text.isEmpty() && bytes.endsWith('\r') && end == "\n")
                end = "\r"; // CR and then LF would be one CR LF
            bytes += cp1251(text) + end;
            expected.append(text);
        }
        // Text after the last break is an entry even without a break of its own. With an empty
        // last line nothing is added to either side, since a closing break starts no further
        // entry.
        if (!lastLine.isEmpty()) {
            bytes += cp1251(lastLine);
            expected.append(lastLine);
        }
        bytes += afterText;
        const DictionaryText text = DictionaryFile::index(bytes);
        QCOMPARE(text.count(), expected.size());
        QCOMPARE(text.entries(), expected);
        // The list above was read in order, while here each entry is asked for by its number. The
        // plain comparison lets a failure name the entry and show both texts.
        for (qsizetype i = 0; i < expected.size(); ++i) {
            if (text.entry(i) != expected.at(i))
                QFAIL(qPrintable(QStringLiteral("entry %1 reads \"%2\", not \"%3\"")
                                     .arg(i)
                                     .arg(text.entry(i), expected.at(i))));
        }
        // The valid numbers run from 0 to count() - 1, so the first one past the end and a
        // negative one must both throw.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, text.entry(expected.size()));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, text.entry(-1));
    }

    // The length limit counts characters, not bytes: a UTF-8 line of twice the limit in
    // bytes but not in letters is no longer than the limit.
    void theLongestEntryIsCountedInCharacters_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("firstTooLong");
        // These lines put the long one at index 5000, well inside the file. The expected value is
        // a zero-based entry number, or -1 if no entry is too long.
        const QByteArray shortLines = QByteArray("кот\r\n").repeated(5000);
        QTest::newRow("short lines only") << shortLines << qsizetype(-1);
        // 65,536 letters take 131,072 bytes. The limit itself is still allowed, so only the row
        // with one letter more is reported.
        QTest::newRow("a line of 65,536 two-byte letters")
            << shortLines + QStringLiteral("ж").repeated(65536).toUtf8() + "\n"
            << qsizetype(-1);
        QTest::newRow("one letter more") << shortLines + QStringLiteral("ж").repeated(65537).toUtf8() + "\n"
                                         << qsizetype(5000);
        // E6 is "ж" in Windows-1251, and a run of them is not valid UTF-8, so here each byte
        // counts as one character although the lines before are UTF-8. No break follows, so the
        // end of the file must close the line for counting too.
        QTest::newRow("65,537 Windows-1251 letters, the last line")
            << shortLines + QByteArray(65537, '\xE6') << qsizetype(5000);
        QTest::newRow("a long line hidden after the NUL")
            << shortLines + QByteArray(1, '\0') + QByteArray(70000, 'w') << qsizetype(-1);
    }

    void theLongestEntryIsCountedInCharacters()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, firstTooLong);
        QCOMPARE(DictionaryFile::index(bytes).firstEntryLongerThan(DictionaryFile::MaximumEntryLength),
            firstTooLong);
    }

    void theRefillReusesAnUnchangedFileAndRereadsAChangedOne()
    {
        // The queue is emptied before each refill, so what it holds afterwards can only come from
        // that refill. Both versions of the file are four bytes long, so comparing sizes would not
        // notice the change.
        GameFixture fixture(cp1251(QStringLiteral("a\nb\n")));
        fixture.loadDictionary();
        WordQueue& queue = fixture.dictionary.wordQueue();
        queue.removeAt(0);
        queue.removeAt(0);
        fixture.dictionary.refillWordQueue();
        QCOMPARE(queue.toList(), QStringList({ "a", "b" }));
        // Same length, other bytes: read anew.
        fixture.writeFile(QStringLiteral("dic/dict"), cp1251(QStringLiteral("я\nю\n")));
        queue.removeAt(0);
        queue.removeAt(0);
        fixture.dictionary.refillWordQueue();
        QCOMPARE(queue.toList(), QStringList({ QStringLiteral("я"), QStringLiteral("ю") }));
        QCOMPARE(fixture.dictionary.dictionarySize(), 2);
    }

    void whatIsNoRegularFileIsRefusedBeforeOpening_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "fifo"
                              << "Это именованный канал (FIFO), а не обычный файл.";
        QTest::newRow("device") << "device"
                                << "Это устройство, а не обычный файл.";
        QTest::newRow("socket") << "socket"
                                << "Это сокет, а не обычный файл.";
    }

    void whatIsNoRegularFileIsRefusedBeforeOpening()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        GameFixture fixture;
        // Loads the fixture's own dictionary first, so that there are three entries whose survival
        // can be checked after the refusal.
        fixture.loadDictionary();
        const QString path = fixture.filePath(QStringLiteral("dic/") + kind);
        const QByteArray native = QFile::encodeName(path);
        int socketFd = -1;
        // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody
        // does here, so a file opened before its type is checked would hang the test instead of
        // failing it.
        if (kind == u"fifo") {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (kind == u"device") {
            // The path is a symbolic link, yet the expected reason speaks of a device: what counts
            // is the type of the target.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path)); // endless, if it were read
        } else {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            // sun_path is an array of fixed size. A name that just fills it would leave no room
            // for the closing NUL, which comes from the zeroed structure, hence >= and not >.
            if (size_t(native.size()) >= sizeof(address.sun_path))
                QSKIP("the temporary folder's path is too long for a socket");
            std::copy(native.begin(), native.end(), address.sun_path);
            QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        }
        fixture.dictionaryName.setText(kind);
        fixture.loadDictionary();
        // Closing the descriptor does not remove the socket's name from the folder, so the refill
        // below still finds a socket there.
        if (socketFd >= 0)
            ::close(socketFd);
        QCOMPARE(fixture.dialogs.messages,
            QStringList { QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason) });
        // The previous dictionary stays, as for any file that cannot be opened.
        QCOMPARE(fixture.dictionary.wordQueue().toList(), QStringList({ "кот*cat", "пёс", "*note" }));
        QCOMPARE(fixture.dictionary.dictionarySize(), 3);
        // The refill at the end of a pass fails the same way, without blocking.
        QVERIFY(failureOf([&] { fixture.dictionary.refillWordQueue(); }).endsWith(reason));
    }

    // An absurd dictionary is refused at once, without reading or holding it; the previous
    // dictionary stays. A 2 GB file took 15 s and 6 GB of memory to decode.
    void absurdDictionariesAreRefusedAtOnce_data()
    {
        // A size of 0 leaves the file as the "line" column wrote it; a larger one stretches it to
        // that many bytes.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("2 GB") << (qint64(2) << 30) << QByteArray() << "Файл больше 128 МиБ.";
        QTest::newRow("just over the limit")
            << DictionaryFile::MaximumSize + 1 << QByteArray() << "Файл больше 128 МиБ.";
        // The long line has index 1, but the message counts from 1 and says "Строка 2". Each "w"
        // is one byte and one character, so this is just one character over the limit.
        QTest::newRow("an entry over the limit")
            << qint64(0)
            << QByteArray("кот\n" + QByteArray(DictionaryFile::MaximumEntryLength + 1, 'w') + "\n")
            << "Строка 2 длиннее 65536 знаков: такой записи словаря не бывает.";
    }

    void absurdDictionariesAreRefusedAtOnce()
    {
        QFETCH(qint64, size);
        QFETCH(QByteArray, line);
        QFETCH(QString, reason);
        GameFixture fixture;
        fixture.loadDictionary();
        const QString path = fixture.filePath(QStringLiteral("dic/huge"));
        fixture.writeFile(QStringLiteral("dic/huge"), line);
        // Skipped for size 0, as truncating to 0 would wipe out the long line just written.
        if (size > 0)
            QCOMPARE(::truncate(QFile::encodeName(path).constData(), size), 0); // sparse: nothing to read
        fixture.dictionaryName.setText(QStringLiteral("huge"));
        fixture.loadDictionary();
        QCOMPARE(fixture.dialogs.messages,
            QStringList { QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason) });
        QCOMPARE(fixture.dictionary.dictionarySize(), 3);
        // The refill turns to the refused file as well, although the entries in memory are still
        // those of the previous dictionary.
        QVERIFY(failureOf([&] { fixture.dictionary.refillWordQueue(); }).endsWith(reason));
    }

    // Every reason in Russian, whatever language the C library speaks.
    void theSystemsReasonIsSaidInRussian_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such file") << "dic/none"
                                      << "Такого файла или папки нет.";
        QTest::newRow("a folder") << "dic"
                                  << "Это папка, а не файл.";
        // "dict" is written as a regular file by the test itself, so the path fails in the middle
        // and not at its last part.
        QTest::newRow("through a file") << "dic/dict/more"
                                        << "Часть пути — не папка.";
        // File systems commonly allow 255 bytes for one name, and these 300 letters take 600 in
        // UTF-8.
        QTest::newRow("a name too long") << "dic/" + QString(300, u'я') << "Слишком длинное имя.";
    }

    void theSystemsReasonIsSaidInRussian()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        GameFixture fixture;
        fixture.writeFile(QStringLiteral("dic/dict"), "кот\n");
        // Calls readBytes() directly, with no dialog involved: the failure already carries the
        // full sentence, path included.
        QCOMPARE(failureOf([&] { DictionaryFile::readBytes(fixture.filePath(name)); }),
            QStringLiteral("Cannot open file \"%1\". %2").arg(fixture.filePath(name), reason));
    }

    void everySystemErrorIsARussianSentence()
    {
        for (int error = 1; error < 134; ++error) {
            const QString reason = SystemReason::of(error);
            // Four lowercase Russian letters in a row show that there is a real word and not just
            // a code. The letter "ё" lies outside the range а-я, so it breaks such a run.
            QVERIFY2(reason.endsWith(u'.') && reason.contains(QRegularExpression(QStringLiteral("[а-я]{4}"))),
                qPrintable(reason));
            // Latin letters only in the system's name of the error, such as ENOEXEC.
            QString rest = reason;
            // Names such as ENOEXEC are cut out first. A Latin letter still left would mean that
            // English wording got into the sentence.
            rest.remove(QRegularExpression(QStringLiteral("\\bE[A-Z0-9]+\\b|FIFO")));
            QVERIFY2(!rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(reason));
        }
    }
};

// Runs the slots without a GUI application. The .moc file has to be included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDictionaryText)
#include "tst_dictionarytext.moc"
