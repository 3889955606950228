#include "WindowFixture.h"
#include "core/dictionary/DictionaryController.h"
#include "core/game/GameController.h"
#include "core/platform/ProgramPlaces.h"
#include "ui/window/SettingsPanel.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

// The window with its files beside the program, or, installed for every user, in the
// player's own folders: the settings, the points and the records kept there across a
// restart, the dictionaries read from and edited in the player's copy, and nothing
// written or deleted beside the program.
class TestPlayerFolders : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_player;

    ProgramPlaces::Environment playerEnvironment() const
    {
        return { m_player.path() + QStringLiteral("/config"), m_player.path() + QStringLiteral("/data") };
    }

    static void startWith(WindowFixture& fixture, const ProgramPlaces& places)
    {
        fixture.window = std::make_unique<MainWindow>(places,
            MainWindowServices {
                &fixture.dialogs, &fixture.clock, &fixture.random, &fixture.sound, &fixture.timers });
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_player.isValid());
        QDir(m_player.path()).removeRecursively();
        QDir().mkpath(m_player.path());
    }

    void theFilesStayInTheirPlace_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("beside the program") << false;
        QTest::newRow("installed for every user") << true;
    }

    void theFilesStayInTheirPlace()
    {
        QFETCH(bool, shared);
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("Lexiquester_install.exe"), "left over");
        const ProgramPlaces places = ProgramPlaces::find(fixture.folder(), playerEnvironment(), !shared);
        const QString settings = shared
            ? playerEnvironment().configHome + QStringLiteral("/lexiquester/Settings.ini")
            : fixture.filePath(QStringLiteral("Settings.ini"));
        const QString dictionary = shared
            ? playerEnvironment().dataHome + QStringLiteral("/lexiquester/dic/dict")
            : fixture.filePath(QStringLiteral("dic/dict"));

        startWith(fixture, places);
        MainWindow& window = *fixture.window;
        QVERIFY(fixture.dialogs.messages.isEmpty());
        QCOMPARE(window.dictionary().dictionarySize(), 3);
        QCOMPARE(window.settingsPanel().dictionaryBox->count(), 1);
        // The installer leftover goes only from a program folder of the player's.
        QCOMPARE(QFileInfo::exists(fixture.filePath(QStringLiteral("Lexiquester_install.exe"))), shared);
        QSignalSpy edit(&window.dictionary(), &DictionaryController::editRequested);
        window.dictionary().openInEditor();
        QCOMPARE(edit.size(), 1);
        QCOMPARE(edit.at(0).at(0).toString(), dictionary);

        window.game().session().totalPoints = 42;
        window.game().records().setRecord(3, 1234);
        fixture.stop();
        QVERIFY(fixture.dialogs.messages.isEmpty());
        QVERIFY(QFileInfo::exists(settings));
        QCOMPARE(QFileInfo::exists(fixture.filePath(QStringLiteral("Settings.ini"))), !shared);

        // The player's own dictionary is what the next start reads; the shipped one stays.
        QFile own(dictionary);
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("лес\n");
        own.close();
        startWith(fixture, places);
        QCOMPARE(fixture.window->game().session().totalPoints, 42);
        QCOMPARE(fixture.window->game().records().recordFor(3), 1234);
        QCOMPARE(fixture.window->dictionary().dictionarySize(), 1);
        if (shared)
            QCOMPARE(fixture.readFile(QStringLiteral("dic/dict")), QByteArray("кот*cat\nпёс\n*note\n"));
    }
};

QTEST_MAIN(TestPlayerFolders)
#include "tst_playerfolders.moc"
