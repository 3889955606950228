#include "WindowFixture.h"
#include "WindowHelpers.h"
#include "core/dictionary/DictionaryController.h"
#include "core/game/GameController.h"
#include "ui/chat/InputLine.h"
#include "ui/chat/Transcript.h"
#include "ui/sound/DecodedSound.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>

#include <sys/stat.h>

namespace {
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}
} // namespace

// Files a player may put where the game looks, each with what the game does with it:
// it never hangs, never crashes, and says what it cannot use.
class TestHostile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dictionariesOfEveryKind_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("line breaks only") << QByteArray("\n\r\n\r\n") << 3 << QStringList();
        QTest::newRow("a binary file") << randomBytes(256 * 1024, 7) << -1 << QStringList();
        QTest::newRow("one line as long as an entry may be") << QByteArray(65536, 'w') << 1 << QStringList();
        // Longer, a question would take the window minutes to show: the file is refused.
        QTest::newRow("one line of 10 MB")
            << QByteArray(10 * 1024 * 1024, 'w') << -1
            << QStringList({ QStringLiteral("Cannot open file \"%1\". Строка 1 длиннее "
                                            "65536 знаков: такой записи словаря не бывает.") });
        QTest::newRow("nothing") << QByteArray() << 0 << QStringList({ QStringLiteral("Словарь пустой") });
    }

    void dictionariesOfEveryKind()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, entries);
        QFETCH(QStringList, messages);
        WindowFixture fixture(content);
        for (QString& message : messages)
            message = message.arg(QDir::toNativeSeparators(fixture.filePath(QStringLiteral("dic/dict"))));
        MainWindow& window = fixture.start();
        QCOMPARE(fixture.dialogs.messages, messages);
        if (entries >= 0)
            QCOMPARE(window.dictionary().dictionarySize(), entries);
        // The game runs on it: a question is asked, answered wrongly, and timed out.
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        fixture.questionDelay().fire();
        submit(&window.inputLine(), QStringLiteral("мимо"));
        fixture.answerTimeout().fire();
        QVERIFY(window.game().session().started);
        QCOMPARE(fixture.dialogs.messages, messages);
    }

    void dictionariesThatAreNoFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a FIFO") << "fifo"
                                << "Это именованный канал (FIFO), а не обычный файл.";
        QTest::newRow("a device") << "device"
                                  << "Это устройство, а не обычный файл.";
    }

    void dictionariesThatAreNoFiles()
    {
        // Named at start-up, a dictionary that would block the open, or never end, is refused
        // at once: the window opens with the failure shown and without the welcome lines.
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        WindowFixture fixture;
        const QString path = fixture.filePath(QStringLiteral("dic/odd"));
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        fixture.writeFile(QStringLiteral("Settings.ini"), "[settings]\ndic=odd\n");
        MainWindow& window = fixture.start();
        QCOMPARE(fixture.dialogs.messages,
            QStringList({ QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(QDir::toNativeSeparators(path), reason) }));
        QCOMPARE(window.transcript().lineCount(), 0);
    }

    void aSettingsFileThatIsNoFile()
    {
        // A FIFO in the settings file's place: the start reads the defaults instead of
        // waiting for a writer for ever, and the close replaces it with a real file.
        WindowFixture fixture;
        const QString path = fixture.filePath(QStringLiteral("Settings.ini"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        MainWindow& window = fixture.start();
        QCOMPARE(window.transcript().lineCount(), 3);
        fixture.stop();
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(fixture.readFile(QStringLiteral("Settings.ini")).contains("\ndic=dict\n"));
    }

    void soundPathsThatNameNoSoundFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a device") << "device";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a missing file") << "missing";
        QTest::newRow("random bytes") << "binary";
    }

    void soundPathsThatNameNoSoundFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("sound.wav"));
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"device")
            path = QStringLiteral("/dev/zero");
        else if (kind == u"folder")
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sound.wav")));
        else if (kind == u"binary") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(randomBytes(64 * 1024, 11));
        }
        // A FIFO without a writer would block an open for ever, a device never ends:
        // neither is opened to wait, and neither is a sound.
        QVERIFY(!DecodedSound::decode(path));
    }

    void aStoredSizeBeyondTheScreen_data()
    {
        QTest::addColumn<QByteArray>("position");
        QTest::newRow("100000 × 100000") << QByteArray("[Position]\nH=100000\nW=100000\n");
        QTest::newRow("5000 × 5000") << QByteArray("[Position]\nH=5000\nW=5000\n");
        QTest::newRow("beyond a whole number") << QByteArray("[Position]\nH=2147483647\nW=2147483647\n");
    }

    void aStoredSizeBeyondTheScreen()
    {
        QFETCH(QByteArray, position);
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("Settings.ini"), position);
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window fits the screen it opens on, the input line and the panel in view.
        const QRect available = window.screen()->availableGeometry();
        QVERIFY2(available.contains(window.frameGeometry()),
            qPrintable(QStringLiteral("%1 × %2 on %3 × %4")
                           .arg(window.frameGeometry().width())
                           .arg(window.frameGeometry().height())
                           .arg(available.width())
                           .arg(available.height())));
        const QRect frame = window.frameGeometry();
        fixture.stop();
        // What is saved is what the window had.
        const QByteArray saved = fixture.readFile(QStringLiteral("Settings.ini"));
        QVERIFY(saved.contains(QByteArray("\nW=" + QByteArray::number(frame.width()) + "\n")));
        QVERIFY(saved.contains(QByteArray("\nH=" + QByteArray::number(frame.height()) + "\n")));
    }
};

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
