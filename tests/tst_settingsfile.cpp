/*
 * Checks how Settings.ini is read and written, first through IniFile, which deals in sections,
 * keys and text conversions, then through SettingsFile, which maps the keys to the fields of
 * StoredSettings. Each test puts raw bytes into a temporary folder of its own, calls the code and
 * compares the returned values or the bytes left behind. The table tests get their rows from the
 * _data method of the same name, which Qt Test runs first.
 */
#include "FileSizeLimit.h"
#include "TestText.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/StoredSettings.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A temporary folder for one test. Settings.ini does not exist in it until something writes it, so
// a test can also start from a missing file. QTemporaryDir removes the folder with its contents
// when the object goes out of scope, which keeps the tests apart.
class SettingsDir
{
public:
    QString path() const { return m_dir.filePath(QStringLiteral("Settings.ini")); }
    // Replaces the file with exactly these bytes. Text mode is not used, so line ends and encoding
    // arrive as the test spelled them. A failed or short write ends the whole run, since checks on
    // a wrong input would mean nothing.
    void write(const QByteArray& bytes) const
    {
        QFile file(path());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path()));
    }
    // Returns raw bytes, so that encoding and line ends can be checked. A file that cannot be
    // opened gives an empty array.
    QByteArray read() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Hidden files are listed too, so a leftover temporary file with a dot name would be noticed.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

private:
    QTemporaryDir m_dir;
};

} // namespace

// Settings.ini without a window: the profile-file rules, and which key holds what.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // "<default>" when the key is not found

        QTest::newRow("plain") << QByteArray("[s]\nk=v\n") << "s"
                               << "k"
                               << "v";
        QTest::newRow("case of section and key") << QByteArray("[SeTTings]\nKEY=v\n") << "settings"
                                                 << "key"
                                                 << "v";
        QTest::newRow("blanks around the value") << QByteArray("[s]\nk =  v w \t\n") << "s"
                                                 << "k"
                                                 << "v w";
        QTest::newRow("blanks inside the brackets") << QByteArray("[ s ]\nk=v\n") << "s"
                                                    << "k"
                                                    << "v";
        QTest::newRow("split at the first equals sign") << QByteArray("[s]\nk=a=b\n") << "s"
                                                        << "k"
                                                        << "a=b";
        // Blanks are trimmed outside the quotes and kept inside them, so quoting preserves blanks
        // at the ends of a value.
        QTest::newRow("double quotes stripped") << QByteArray("[s]\nk=\" v \"\n") << "s"
                                                << "k"
                                                << " v ";
        QTest::newRow("single quotes stripped") << QByteArray("[s]\nk='v'\n") << "s"
                                                << "k"
                                                << "v";
        QTest::newRow("unmatched quotes kept") << QByteArray("[s]\nk=\"v'\n") << "s"
                                               << "k"
                                               << "\"v'";
        // A lone quote is the first and the last character at once, so comparing just the two ends
        // would strip it by mistake.
        QTest::newRow("one quote kept") << QByteArray("[s]\nk=\"\n") << "s"
                                        << "k"
                                        << "\"";
        QTest::newRow("no inline comment") << QByteArray("[s]\nk=v ; note\n") << "s"
                                           << "k"
                                           << "v ; note";
        QTest::newRow("comment line") << QByteArray("[s]\n;k=v\n") << "s"
                                      << "k"
                                      << "<default>";
        QTest::newRow("line without equals") << QByteArray("[s]\nk\n") << "s"
                                             << "k"
                                             << "<default>";
        // A key with nothing after the equals sign counts as found and gives an empty text, not
        // the default.
        QTest::newRow("empty value") << QByteArray("[s]\nk=\n") << "s"
                                     << "k"
                                     << "";
        QTest::newRow("first key wins") << QByteArray("[s]\nk=1\nk=2\n") << "s"
                                        << "k"
                                        << "1";
        // The search stops at the first section of that name: k stands in the second [s] and is
        // still reported as not found.
        QTest::newRow("first section wins") << QByteArray("[s]\na=1\n[s]\nk=2\n") << "s"
                                            << "k"
                                            << "<default>";
        QTest::newRow("before the first section") << QByteArray("k=v\n[s]\n") << "s"
                                                  << "k"
                                                  << "<default>";
        QTest::newRow("other section") << QByteArray("[t]\nk=v\n") << "s"
                                       << "k"
                                       << "<default>";
        QTest::newRow("CR line ends") << QByteArray("[s]\ra=1\rk=v\r") << "s"
                                      << "k"
                                      << "v";
        QTest::newRow("CR LF line ends") << QByteArray("[s]\r\nk=v\r\n") << "s"
                                         << "k"
                                         << "v";
        // These bytes are not valid UTF-8, while the next row holds the same word in UTF-8. The
        // reader has to tell the encoding from the content.
        QTest::newRow("Windows-1251") << cp1251(QStringLiteral("[s]\r\nk=Словарь\r\n")) << "s"
                                      << "k"
                                      << "Словарь";
        QTest::newRow("UTF-8") << QStringLiteral("[s]\nk=Словарь\n").toUtf8() << "s"
                               << "k"
                               << "Словарь";
        // Values are cut to 2047 characters: 3000 go in and 2047 come out. The next row sits
        // exactly on the limit and must lose nothing.
        QTest::newRow("long string cut") << QByteArray("[s]\nk=") + QByteArray(3000, 'a') + "\n"
                                         << "s"
                                         << "k" << QString(2047, u'a');
        QTest::newRow("2047 characters kept") << QByteArray("[s]\nk=") + QByteArray(2047, 'b') + "\n"
                                              << "s"
                                              << "k" << QString(2047, u'b');
        // Each ж takes two bytes in UTF-8, so the value is 4200 bytes long. A limit counted in
        // bytes would keep just 1023 whole letters.
        QTest::newRow("cut counts characters, not bytes")
            << QByteArray("[s]\nk=") + QString(2100, u'ж').toUtf8() + "\n"
            << "s"
            << "k" << QString(2047, u'ж');
    }

    // The default passed in is a text that no row holds as a value, so a missing key can be told
    // from an empty one.
    void reading()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        SettingsDir dir;
        dir.write(file);
        IniFile ini(dir.path());
        QCOMPARE(ini.readString(section, key, QStringLiteral("<default>")), value);
    }

    // A file that does not exist acts like an empty one: each read returns the default passed to
    // it.
    void aMissingFileGivesDefaults()
    {
        SettingsDir dir;
        IniFile ini(dir.path());
        QCOMPARE(ini.readString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("d")),
            QStringLiteral("d"));
        QCOMPARE(ini.readInteger(QStringLiteral("s"), QStringLiteral("k"), 9), 9);
        QVERIFY(!ini.readBool(QStringLiteral("s"), QStringLiteral("k"), false));
        QVERIFY(dir.files().isEmpty()); // reading makes no file
    }

    // No row has 77 as its number, so 77 means that the text was refused. As the boolean default
    // is true, false can come only from a text that reads as zero.
    void integersAndBooleans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("integer"); // default 77
        QTest::addColumn<bool>("boolean"); // default true
        QTest::newRow("decimal") << "12" << 12 << true;
        QTest::newRow("zero") << "0" << 0 << false;
        QTest::newRow("five") << "5" << 5 << true;
        QTest::newRow("negative") << "-3" << -3 << true;
        QTest::newRow("plus sign") << "+8" << 8 << true;
        QTest::newRow("hex 0x") << "0x0000FF" << 255 << true;
        QTest::newRow("hex 0X, lower case digits") << "0Xff" << 255 << true;
        QTest::newRow("hex dollar") << "$10" << 16 << true;
        QTest::newRow("hex dollar zero") << "$0" << 0 << false;
        QTest::newRow("largest") << "2147483647" << 2147483647 << true;
        // One more than the largest 32-bit int gives the default instead of wrapping round to a
        // negative number.
        QTest::newRow("beyond 32 bits") << "2147483648" << 77 << true;
        QTest::newRow("word") << "yes" << 77 << true;
        QTest::newRow("number then text") << "12abc" << 77 << true;
        QTest::newRow("empty") << "" << 77 << true;
    }

    void integersAndBooleans()
    {
        QFETCH(QString, text);
        QFETCH(int, integer);
        QFETCH(bool, boolean);
        SettingsDir dir;
        dir.write(("[s]\nk=" + text + "\n").toUtf8());
        IniFile ini(dir.path());
        QCOMPARE(ini.readInteger(QStringLiteral("s"), QStringLiteral("k"), 77), integer);
        QCOMPARE(ini.readBool(QStringLiteral("s"), QStringLiteral("k"), true), boolean);
        QCOMPARE(ini.readInteger(QStringLiteral("s"), QStringLiteral("missing"), 77), 77);
    }

    // Several changes go through one IniFile and are checked after close(), whose result tells
    // whether saving worked. The note, the blank line and the line above the first section have to
    // come back as they were.
    void writingKeepsWhatItDoesNotChange()
    {
        SettingsDir dir;
        dir.write("orphan=1\n[Settings]\n; a note\nSIZE=3\nmine=kept\n\n[other]\nx=1\n");
        IniFile ini(dir.path());
        // The header [Settings] is matched without regard to case and keeps its spelling, but the
        // line SIZE=3 becomes size=5, with the key as it is passed here.
        ini.writeInteger(QStringLiteral("settings"), QStringLiteral("size"), 5);
        // A new key goes after the last key of its section, here mine=kept, and before the blank
        // line that separates [other].
        ini.writeString(QStringLiteral("settings"), QStringLiteral("font"), QStringLiteral("2"));
        ini.writeBool(QStringLiteral("settings"), QStringLiteral("big"), false);
        ini.writeString(QStringLiteral("new"), QStringLiteral("k"), QStringLiteral("v"));
        QVERIFY(ini.close());
        QCOMPARE(QString::fromUtf8(dir.read()),
            QStringLiteral(
                "orphan=1\n[Settings]\n; a note\nsize=5\nmine=kept\nfont=2\nbig=0\n\n[other]\nx=1\n"
                "[new]\nk=v\n"));
    }

    // The file has a [settings] section with none of the known keys, so the defaults must come key
    // by key. A missing file is tried at the end.
    void everyKeyHasItsDefault()
    {
        SettingsDir dir;
        dir.write("[settings]\nunrelated=1\n");
        const StoredSettings s = SettingsFile::read(dir.path());
        QCOMPARE(s.left, 500);
        QCOMPARE(s.top, 150);
        QCOMPARE(s.height, 371);
        QCOMPARE(s.width, 800);
        QCOMPARE(s.sizeIndex, 0);
        QCOMPARE(s.fontIndex, 1);
        QCOMPARE(s.delayFrom, QStringLiteral("1"));
        QCOMPARE(s.delayTo, QStringLiteral("4"));
        for (const QString& sound : s.soundPaths)
            QCOMPARE(sound, QString());
        QVERIFY(s.capitals);
        QVERIFY(s.scrollBars);
        QCOMPARE(s.inputTextColour, 0);
        QCOMPARE(s.inputBackColour, 16777215);
        QCOMPARE(s.outputBackColour, 16777215);
        QCOMPARE(s.botColour, 255);
        QCOMPARE(s.playerColour, 684799);
        QVERIFY(s.panelShown);
        QCOMPARE(s.timeout, QStringLiteral("20"));
        QCOMPARE(s.totalPoints, 0);
        QCOMPARE(s.dictionary, QStringLiteral("dict"));
        // Records are kept by word length, counted from 1 up to and including Slots.
        for (int length = 1; length <= RecordTable::Slots; ++length)
            QCOMPARE(s.records.recordFor(length), RecordTable::NoRecord);
        // A missing file reads the same.
        const StoredSettings none = SettingsFile::read(dir.path() + QStringLiteral(".missing"));
        QCOMPARE(none.height, 371);
        QCOMPARE(none.dictionary, QStringLiteral("dict"));
        QCOMPARE(none.records.recordFor(50), RecordTable::NoRecord);
    }

    // SettingsFile turns text into fields but does not limit them: a height of 300 and a size
    // index of 9 come through as they are. Numbers may be hexadecimal, so $20 is 32 and 0x100 is
    // 256.
    void handEditedValuesAndTheirForms()
    {
        SettingsDir dir;
        dir.write("[position]\nx=$20\ny=-5\nH=300\nW=0x100\n"
                  "[settings]\nbig=yes\nbars=0\ninputcolor=0x0000FF\ninputfon=$FF00\noutputfon=12\n"
                  "lexicolor=abc\nyoucolor=\narrows=0\nsize=9\nfont=-1\ntiming=\nottime=x\ndotime= 7 \n"
                  "sound1=\"/q/x y.wav\"\nsound3='/c/три.wav'\noch=-40\ndic= Мой словарь \n"
                  "7=250000\n8=499\n9=-700\n10=abc\n11=\n12=$1F4\n50=99999500\n");
        const StoredSettings s = SettingsFile::read(dir.path());
        QCOMPARE(s.left, 32);
        QCOMPARE(s.top, -5);
        QCOMPARE(s.height, 300);
        QCOMPARE(s.width, 256);
        QVERIFY(s.capitals); // no number: the default
        QVERIFY(!s.scrollBars);
        QCOMPARE(s.inputTextColour, 255);
        QCOMPARE(s.inputBackColour, 0xFF00);
        QCOMPARE(s.outputBackColour, 12);
        QCOMPARE(s.botColour, 255); // no number: the default
        QCOMPARE(s.playerColour, 684799); // empty: the default
        QVERIFY(!s.panelShown);
        QCOMPARE(s.sizeIndex, 9); // the window decides what fits its boxes
        QCOMPARE(s.fontIndex, -1);
        QCOMPARE(s.timeout, QString()); // a text present but empty stays empty
        // The delays are kept as text, so x is taken as it stands, and 7 just loses the blanks
        // around it.
        QCOMPARE(s.delayFrom, QStringLiteral("x"));
        QCOMPARE(s.delayTo, QStringLiteral("7"));
        QCOMPARE(s.soundPaths[0], QStringLiteral("/q/x y.wav"));
        QCOMPARE(s.soundPaths[1], QString());
        QCOMPARE(s.soundPaths[2], QStringLiteral("/c/три.wav"));
        QCOMPARE(s.totalPoints, -40);
        QCOMPARE(s.dictionary, QStringLiteral("Мой словарь"));
        // The stored number is divided by 500 and the fraction is cut off: 250000 gives 500, 499
        // gives 0, and -700 gives -1, not -2.
        QCOMPARE(s.records.recordFor(7), 500);
        QCOMPARE(s.records.recordFor(8), 0);
        QCOMPARE(s.records.recordFor(9), -1);
        QCOMPARE(s.records.recordFor(10), RecordTable::NoRecord);
        QCOMPARE(s.records.recordFor(11), RecordTable::NoRecord);
        // $1F4 is 500, which makes a record of 1 ms.
        QCOMPARE(s.records.recordFor(12), 1);
        // 99999500 / 500 = 199999, the value for no record, so a slot that was written without a
        // record reads back without one.
        QCOMPARE(s.records.recordFor(50), RecordTable::NoRecord);
        QCOMPARE(s.records.recordFor(1), RecordTable::NoRecord);
    }

    // There is no file to follow, so the writer alone sets the order of sections and keys.
    // Changing that order means changing defaultSettingsFile() as well.
    void aNewFileIsWrittenInKeyOrder()
    {
        SettingsDir dir;
        StoredSettings settings;
        settings.left = 12;
        settings.top = 34;
        // The text from defaultSettingsFile() has a height of 450; the reading default of 371
        // would not match it.
        settings.height = 450;
        QVERIFY(SettingsFile::write(dir.path(), settings));
        QCOMPARE(QString::fromUtf8(dir.read()), defaultSettingsFile(12, 34));
        QCOMPARE(dir.files(), QStringList { QStringLiteral("Settings.ini") });
    }

    // Fields of one kind, such as the five colours, get different values, so a key mixed up on one
    // side would show. A mistake made alike in writing and reading cancels out, and the checks on
    // the file's own text catch that for the keys they name.
    void everyValueRoundTrips()
    {
        SettingsDir dir;
        StoredSettings settings;
        settings.left = -7;
        settings.top = 3;
        settings.height = 600;
        settings.width = 1000;
        settings.sizeIndex = 3;
        settings.fontIndex = 2;
        settings.delayFrom = QStringLiteral("2");
        settings.delayTo = QStringLiteral("3,5");
        // The empty path in the middle has to come back empty, with the third path still in third
        // place.
        settings.soundPaths = { QStringLiteral("/a/один.wav"), QString(), QStringLiteral("/c/три.wav") };
        settings.capitals = false;
        settings.scrollBars = false;
        settings.inputTextColour = 0x030201;
        settings.inputBackColour = 0x060504;
        settings.outputBackColour = 0x090807;
        settings.botColour = 0x0C0B0A;
        settings.playerColour = 0x0F0E0D;
        settings.panelShown = false;
        settings.timeout = QStringLiteral("33");
        settings.totalPoints = 4321;
        settings.dictionary = QStringLiteral("Словарь");
        // Each length gets a record of its own: length 7 gets 7001 ms, which is written as 7001 *
        // 500 = 3500500.
        for (int length = 1; length <= RecordTable::Slots; ++length)
            settings.records.setRecord(length, length * 1000 + 1);
        // Zero is a record like others and differs from NoRecord, so it must be written as 0 and
        // read back as 0.
        settings.records.setRecord(50, 0);
        QVERIFY(SettingsFile::write(dir.path(), settings));

        const QString written = QString::fromUtf8(dir.read());
        QVERIFY(written.contains(QStringLiteral("\n7=3500500\n"))); // milliseconds × 500
        QVERIFY(written.contains(QStringLiteral("\n50=0\n")));
        QVERIFY(written.contains(QStringLiteral("\nbig=0\nbars=0\n")));
        QVERIFY(written.contains(QStringLiteral("\ndic=Словарь\n")));

        const StoredSettings s = SettingsFile::read(dir.path());
        QCOMPARE(s.left, -7);
        QCOMPARE(s.top, 3);
        QCOMPARE(s.height, 600);
        QCOMPARE(s.width, 1000);
        QCOMPARE(s.sizeIndex, 3);
        QCOMPARE(s.fontIndex, 2);
        QCOMPARE(s.delayFrom, QStringLiteral("2"));
        QCOMPARE(s.delayTo, QStringLiteral("3,5"));
        QCOMPARE(s.soundPaths, settings.soundPaths);
        QVERIFY(!s.capitals);
        QVERIFY(!s.scrollBars);
        QCOMPARE(s.inputTextColour, 0x030201);
        QCOMPARE(s.inputBackColour, 0x060504);
        QCOMPARE(s.outputBackColour, 0x090807);
        QCOMPARE(s.botColour, 0x0C0B0A);
        QCOMPARE(s.playerColour, 0x0F0E0D);
        QVERIFY(!s.panelShown);
        QCOMPARE(s.timeout, QStringLiteral("33"));
        QCOMPARE(s.totalPoints, 4321);
        QCOMPARE(s.dictionary, QStringLiteral("Словарь"));
        // Stops before the last slot, which was set to 0 above and is checked separately.
        for (int length = 1; length < RecordTable::Slots; ++length)
            QCOMPARE(s.records.recordFor(length), length * 1000 + 1);
        QCOMPARE(s.records.recordFor(50), 0);
        QCOMPARE(s.records.recordFor(1), 1001);
    }

    // Saving over a file edited by hand updates values where they stand, leaves foreign lines
    // alone and adds missing keys inside their sections.
    void unknownKeysStayAndKnownKeysKeepTheirPlaces()
    {
        SettingsDir dir;
        dir.write("; by hand\n[other]\nx=1\n[SETTINGS]\n50=5000\nmine=kept\nDIC=old\n[Position]\nW=900\n");
        StoredSettings settings;
        settings.dictionary = QStringLiteral("new");
        settings.records.setRecord(50, 20);
        QVERIFY(SettingsFile::write(dir.path(), settings));
        const QStringList lines = QString::fromUtf8(dir.read()).split(u'\n');
        // 50=5000 becomes 20 * 500 = 10000 in its old place, and DIC=old turns into dic=new, while
        // the header [SETTINGS] keeps its capitals.
        QCOMPARE(lines.mid(0, 7),
            QStringList({ "; by hand", "[other]", "x=1", "[SETTINGS]", "50=10000", "mine=kept", "dic=new" }));
        QVERIFY(lines.contains(QStringLiteral("[Position]")));
        // W=900 gives way to the default width of 800 directly under its header, so the line was
        // updated and not added further down.
        QCOMPARE(lines.indexOf(QStringLiteral("W=800")), lines.indexOf(QStringLiteral("[Position]")) + 1);
        // Counting both spellings would reveal a second section added because of the different
        // case.
        QCOMPARE(lines.count(QStringLiteral("[SETTINGS]")) + lines.count(QStringLiteral("[settings]")), 1);
        QCOMPARE(lines.count(QStringLiteral("[Position]")), 1);
        // The settings keys that were missing follow the last key of their section.
        QVERIFY(lines.indexOf(QStringLiteral("size=0")) > lines.indexOf(QStringLiteral("dic=new")));
        QVERIFY(lines.indexOf(QStringLiteral("size=0")) < lines.indexOf(QStringLiteral("[Position]")));
        QCOMPARE(SettingsFile::read(dir.path()).records.recordFor(50), 20);
    }

    // Windows-1251 is accepted on reading, but saving writes UTF-8, so the encoding changes with
    // the first save while the line ends stay CR LF.
    void aWindows1251FileWithCrLfKeepsItsLineEnds()
    {
        SettingsDir dir;
        dir.write(cp1251(QStringLiteral("[settings]\r\ndic=Словарь\r\noch=77\r\n")));
        StoredSettings settings = SettingsFile::read(dir.path());
        QCOMPARE(settings.dictionary, QStringLiteral("Словарь"));
        QCOMPARE(settings.totalPoints, 77);
        QVERIFY(SettingsFile::write(dir.path(), settings));
        const QByteArray written = dir.read();
        QVERIFY(written.startsWith(QStringLiteral("[settings]\r\ndic=Словарь\r\noch=77\r\n").toUtf8()));
        // The header of the section added by the save has to end in CR LF too; with a plain LF it
        // would match this text.
        QVERIFY(!written.contains("\n[Position]\n"));
        // Equal counts mean that each LF has its CR, in the added lines as well as in the old
        // ones.
        QCOMPARE(written.count("\r\n"), written.count('\n'));
        QCOMPARE(SettingsFile::read(dir.path()).dictionary, QStringLiteral("Словарь"));
    }

    // The total of 999 makes the new text differ from the old one, so finding the old bytes
    // afterwards proves that the file was not replaced.
    void aFailedWriteLeavesTheOldFile()
    {
        SettingsDir dir;
        const QByteArray old("[settings]\noch=5\n");
        dir.write(old);
        StoredSettings settings;
        settings.totalPoints = 999;
        bool written = true;
        {
            // The limit ends with this block, before the checks run; written is declared outside
            // so that the result outlives it.
            const FileSizeLimit full(200);
            written = SettingsFile::write(dir.path(), settings);
        }
        QVERIFY(!written);
        QCOMPARE(dir.read(), old);
        QCOMPARE(dir.files(), QStringList { QStringLiteral("Settings.ini") });
    }

    // The path leads into Settings.ini.d, a folder that was never made. write() has to return
    // false and leave no file there.
    void aFolderThatIsMissingFailsTheWrite()
    {
        SettingsDir dir;
        const QString path = dir.path() + QStringLiteral(".d/Settings.ini");
        QVERIFY(!SettingsFile::write(path, StoredSettings {}));
        QVERIFY(!QFile::exists(path));
    }
};

// Sets up a QCoreApplication without a GUI, which is enough because no widget is used here, so the
// tests need no display.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
