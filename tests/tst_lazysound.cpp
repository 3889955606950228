#include "FakeServices.h"
#include "core/platform/ProgramPlaces.h"
#include "core/sound/SoundCues.h"
#include "ui/sound/LazySoundPlayer.h"
#include "ui/window/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#ifndef SOUND_PLUGIN
#error "SOUND_PLUGIN names the built sound plugin"
#endif

namespace {

// Whether a library whose file name holds the text is mapped into this process.
bool mapped(const char* library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

bool soundStackMapped()
{
    return mapped("libpulse") || mapped("libcanberra") || mapped("libsndfile") || mapped("lexiquester-sound");
}

} // namespace

// The sound stack is loaded, as the plugin lexiquester-sound, only when a cue is first
// prepared with a path or played. This test links the UI library alone, so the stack
// is in this process only once the plugin is loaded. The functions run in this order.
class TestLazySound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The window starts with no sound chosen: nothing of the sound stack is mapped.
    void aStartWithoutSoundsMapsNoSoundLibrary()
    {
        QVERIFY(!soundStackMapped());
        QTemporaryDir folder;
        FakeDialogs dialogs;
        FakeClock clock;
        FakeRandom random;
        FakeTimers timers;
        {
            MainWindow window(ProgramPlaces(folder.path() + u'/'),
                MainWindowServices { &dialogs, &clock, &random, nullptr, &timers });
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(window.sounds().slot(1).path().isEmpty());
        }
        QVERIFY(!soundStackMapped());
    }

    // A plugin that is not there, or a file that is not a plugin: the bell for every cue.
    void withoutThePluginTheBellRings_data()
    {
        QTest::addColumn<bool>("brokenFile");
        QTest::newRow("no plugin") << false;
        QTest::newRow("not a plugin") << true;
    }

    void withoutThePluginTheBellRings()
    {
        QFETCH(bool, brokenFile);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("lexiquester-sound.so"));
        if (brokenFile) {
            QFile broken(file);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("not a library");
        }
        LazySoundPlayer player(nullptr, { file });
        if (brokenFile)
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("sound plugin .* cannot be loaded")));
        player.prepare(folder.filePath(QStringLiteral("cue.wav")));
        player.play(QString());
        QVERIFY(!player.isLoaded());
        QVERIFY(!soundStackMapped());
    }

    void theFirstCueLoadsTheStack_data()
    {
        QTest::addColumn<bool>("byPlay");
        QTest::newRow("prepared") << false;
        QTest::newRow("played") << true;
    }

    void theFirstCueLoadsTheStack()
    {
        QFETCH(bool, byPlay);
        // The plugin is found as the second candidate, as in the package layout.
        LazySoundPlayer player(
            nullptr, { QStringLiteral("/nonexistent/lexiquester-sound.so"), SOUND_PLUGIN });
        player.prepare(QString());
        QVERIFY(!player.isLoaded());
        if (byPlay)
            player.play(QString());
        else
            player.prepare(QStringLiteral("/nonexistent/cue.wav"));
        QVERIFY(player.isLoaded());
        QVERIFY(mapped("lexiquester-sound"));
        QVERIFY(mapped("libpulse"));
        QVERIFY(mapped("libcanberra"));
        QVERIFY(mapped("libsndfile"));
    }

    // The places the program looks in: beside itself, then the system's library folders.
    void thePluginIsLookedForBesideTheProgramAndInTheLibFolder()
    {
        const QString folder = QCoreApplication::applicationDirPath();
        const QString library = QDir::cleanPath(folder + QStringLiteral("/../lib"));
        QStringList expected { folder + QStringLiteral("/lexiquester-sound.so") };
        if (!QStringLiteral(LIBRARY_ARCHITECTURE).isEmpty())
            expected.append(
                library + QStringLiteral("/" LIBRARY_ARCHITECTURE "/lexiquester/lexiquester-sound.so"));
        expected.append(library + QStringLiteral("/lexiquester/lexiquester-sound.so"));
        QCOMPARE(LazySoundPlayer::installedPluginFiles(), expected);
    }
};

QTEST_MAIN(TestLazySound)
#include "tst_lazysound.moc"
