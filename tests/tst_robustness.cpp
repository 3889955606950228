/*
 * Saves settings holding one awkward value at a time, reads them back and compares the result with
 * a table row. Functions ending in _data fill those rows, and Qt Test calls the slot of the same
 * name once per row. The points test starts from a given total, plays one round through
 * GameFixture and then sends the resulting total through the file as well. The files live in a
 * QTemporaryDir, deleted when the test function returns.
 */
#include "GameFixture.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {
// The string keys and where each lives.
using StringMember = QString StoredSettings::*;
// Pairing the key with a pointer to member lets one loop set and read each field. The key text
// serves only as the failure message. Sound paths are array elements, so they get their own loop.
const std::pair<const char*, StringMember> StringKeys[] = {
    { "ottime", &StoredSettings::delayFrom },
    { "dotime", &StoredSettings::delayTo },
    { "timing", &StoredSettings::timeout },
    { "dic", &StoredSettings::dictionary },
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// What the player can put into a value comes back as it was, and injects nothing;
// totals kept for years stop at the largest number instead of overflowing.
class TestRobustness : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyStringValueReadsBack_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("readBack");
        // Written raw, the line feeds would end the value and start a section with a W of its own.
        // Each one must come back as a single blank.
        const QString injection = QStringLiteral("3\n[Position]\nW=100000");
        QTest::newRow("keys pasted after a line break")
            << injection << QStringLiteral("3 [Position] W=100000");
        // CR and LF are replaced one by one, so the pair gives two blanks.
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a  b");
        QTest::newRow("a lone CR") << QStringLiteral("a\rb") << QStringLiteral("a b");
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(QChar::Null) + QStringLiteral("b")
                             << QStringLiteral("a b");
        // The tab survives: being a control character is not enough to be replaced.
        QTest::newRow("outer blanks") << QStringLiteral("  x y\t") << QStringLiteral("  x y\t");
        QTest::newRow("outer double quotes") << QStringLiteral("\"q\"") << QStringLiteral("\"q\"");
        QTest::newRow("outer single quotes") << QStringLiteral("'q'") << QStringLiteral("'q'");
        QTest::newRow("one quote in front") << QStringLiteral("\"q") << QStringLiteral("\"q");
        QTest::newRow("one quote at the end") << QStringLiteral("q'") << QStringLiteral("q'");
        QTest::newRow("a lone quote") << QStringLiteral("\"") << QStringLiteral("\"");
        QTest::newRow("a section line") << QStringLiteral("[settings]") << QStringLiteral("[settings]");
        QTest::newRow("a comment") << QStringLiteral(";x") << QStringLiteral(";x");
        QTest::newRow("equals signs") << QStringLiteral("a=b=c") << QStringLiteral("a=b=c");
        // QString compares null and empty strings as equal, so either may come back.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("Cyrillic") << QStringLiteral("слова ёж") << QStringLiteral("слова ёж");
        // A value that is too long is shortened to MaxStringLength, and the write still reports
        // success.
        QTest::newRow("3000 characters") << QString(3000, u'z') << QString(IniFile::MaxStringLength, u'z');
    }

    void everyStringValueReadsBack()
    {
        QFETCH(QString, value);
        QFETCH(QString, readBack);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Settings.ini"));
        const StoredSettings defaults;
        for (const auto& [key, member] : StringKeys) {
            StoredSettings written;
            written.*member = value;
            QVERIFY(SettingsFile::write(path, written));
            const StoredSettings read = SettingsFile::read(path);
            QVERIFY2(read.*member == readBack, key);
            // Nothing else changed: no key was injected into another section.
            QCOMPARE(read.width, defaults.width);
            QCOMPARE(read.height, defaults.height);
            QCOMPARE(read.totalPoints, defaults.totalPoints);
        }
        for (size_t slot = 0; slot < 3; ++slot) {
            StoredSettings written;
            written.soundPaths.at(slot) = value;
            QVERIFY(SettingsFile::write(path, written));
            QCOMPARE(SettingsFile::read(path).soundPaths.at(slot), readBack);
        }
        // Each key stays one line: the two sections, 22 settings and 50 records.
        QCOMPARE(readAll(path).count('\n'), 2 + 22 + 50);
    }

    void aValueWrittenTwiceStaysTheSame()
    {
        // Reading and writing again must not add a pair of quotes at each save.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Settings.ini"));
        StoredSettings written;
        written.dictionary = QStringLiteral(" \"мой словарь\" ");
        QVERIFY(SettingsFile::write(path, written));
        const QByteArray first = readAll(path);
        // The read finishes before write is entered, so the file is not overwritten while being
        // read.
        QVERIFY(SettingsFile::write(path, SettingsFile::read(path)));
        // Comparing bytes catches quotes that grow in the file even where reading strips them
        // again.
        QCOMPARE(readAll(path), first);
        QCOMPARE(SettingsFile::read(path).dictionary, written.dictionary);
    }

    void pointsStopAtTheLargestNumber_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("expected");
        constexpr int most = std::numeric_limits<int>::max();
        QTest::newRow("far below") << 10 << 14; // "кот": 3 letters + a streak of 1
        // The award of 4 lands exactly on the limit here; in the next row the same sum would
        // overflow int, which is undefined behaviour.
        QTest::newRow("just below") << most - 4 << most;
        QTest::newRow("at the top") << most << most;
    }

    void pointsStopAtTheLargestNumber()
    {
        QFETCH(int, total);
        QFETCH(int, expected);
        GameFixture fixture(QByteArray("кот\n"));
        fixture.loadDictionary();
        // Both totals start equal, so one expected value serves for both.
        fixture.game.session().totalPoints = total;
        fixture.game.session().sessionPoints = total;
        fixture.ask();
        fixture.submit(QStringLiteral("кот"));
        QCOMPARE(fixture.game.session().totalPoints, expected);
        QCOMPARE(fixture.game.session().sessionPoints, expected);
        // arg replaces both %1 markers with the same number.
        QVERIFY(fixture.view.texts().last().endsWith(
            QStringLiteral("Общие очки: %1;  Очки за сеанс: %1;  Цепочка: 1").arg(expected)));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Settings.ini"));
        StoredSettings stored;
        stored.totalPoints = fixture.game.session().totalPoints;
        QVERIFY(SettingsFile::write(path, stored));
        QCOMPARE(SettingsFile::read(path).totalPoints, expected);
    }
};

QTEST_GUILESS_MAIN(TestRobustness)
#include "tst_robustness.moc"
