#include "FakeServices.h"
#include "core/platform/ProgramPlaces.h"
#include "core/sound/SoundCues.h"
#include "ui/sound/LazySoundPlayer.h"
#include "ui/window/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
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
    // A plugin that is not there, or a file that is not a plugin: the bell for every cue, also
    // for one asked for while the plugin was still being looked for.
    void withoutThePluginTheBellRings_data()
    {
        QTest::addColumn<bool>("brokenFile");
        QTest::addColumn<bool>("warmedUp");
        QTest::newRow("no plugin") << false << true;
        QTest::newRow("not a plugin") << true << true;
        QTest::newRow("no plugin, a cue before it was looked for") << false << false;
    }

    void withoutThePluginTheBellRings()
    {
        QFETCH(bool, brokenFile);
        QFETCH(bool, warmedUp);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("lexiquester-sound.so"));
        if (brokenFile) {
            QFile broken(file);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("not a library");
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("sound plugin .* cannot be loaded")));
        }
        LazySoundPlayer player(nullptr, { file });
        QSignalSpy bells(&player, &LazySoundPlayer::bellRung);
        QSignalSpy settled(&player, &LazySoundPlayer::settled);
        if (warmedUp) {
            player.warmUp();
            QTRY_COMPARE(settled.size(), 1);
        }
        player.prepare(folder.filePath(QStringLiteral("cue.wav")));
        player.play(QString());
        QTRY_COMPARE(bells.size(), 1);
        player.play(folder.filePath(QStringLiteral("cue.wav")));
        QCOMPARE(bells.size(), 2);
        QVERIFY(!player.isLoaded());
        QVERIFY(!soundStackMapped());
    }

    // The window's start maps nothing of the sound stack; once the window is on screen, the
    // stack is loaded, away from the window's thread, before any cue is asked for.
    void theStackLoadsOnceTheWindowIsOnScreen()
    {
        QVERIFY(!soundStackMapped());
        QTemporaryDir folder;
        FakeDialogs dialogs;
        FakeClock clock;
        FakeRandom random;
        FakeTimers timers;
        LazySoundPlayer player(nullptr, { SOUND_PLUGIN });
        QSignalSpy settled(&player, &LazySoundPlayer::settled);
        {
            MainWindow window(ProgramPlaces(folder.path() + u'/'),
                MainWindowServices { &dialogs, &clock, &random, &player, &timers });
            QVERIFY(window.sounds().slot(1).path().isEmpty());
            QVERIFY(!soundStackMapped());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_COMPARE(settled.size(), 1);
        }
        QVERIFY(player.isLoaded());
        QVERIFY(mapped("lexiquester-sound"));
        QVERIFY(mapped("libpulse"));
        QVERIFY(mapped("libsndfile"));
        // The desktop's alert is the game's own stream now: libcanberra is not needed.
        QVERIFY(!mapped("libcanberra"));
    }

    // A cue asked for before the stack was loaded starts it loading and plays once it is: here
    // the real player, with no sound server to reach, rings the bell for it.
    void aCueBeforeTheLoadPlaysOnceLoaded()
    {
        QTemporaryDir folder;
        const QByteArray nowhere
            = QByteArrayLiteral("unix:") + QFile::encodeName(folder.filePath(QStringLiteral("none")));
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", nowhere);
        const auto restore = qScopeGuard([&server] {
            if (server.isNull())
                qunsetenv("PULSE_SERVER");
            else
                qputenv("PULSE_SERVER", server);
        });
        // The plugin is found as the second candidate, as in the package layout.
        LazySoundPlayer player(
            nullptr, { QStringLiteral("/nonexistent/lexiquester-sound.so"), SOUND_PLUGIN });
        // However slow the machine, the cue waits for the load here.
        player.setStaleCueMs(600000);
        QSignalSpy settled(&player, &LazySoundPlayer::settled);
        // The real player's bell is watched from the moment it exists: the waiting cue's outcome
        // arrives after that.
        std::unique_ptr<QSignalSpy> bells;
        connect(&player, &LazySoundPlayer::settled, this, [&player, &bells] {
            if (auto* real = dynamic_cast<QObject*>(player.loadedPlayer()))
                bells = std::make_unique<QSignalSpy>(real, SIGNAL(bellRung()));
        });
        player.prepare(QStringLiteral("/nonexistent/cue.wav"));
        QVERIFY(!player.isLoaded());
        player.play(QStringLiteral("/nonexistent/cue.wav"));
        QTRY_COMPARE(settled.size(), 1);
        QVERIFY(player.isLoaded());
        QVERIFY(bells);
        QTRY_COMPARE(bells->size(), 1);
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
