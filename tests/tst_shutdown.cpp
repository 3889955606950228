#include "WindowFixture.h"
#include "core/game/GameController.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/StoredSettings.h"
#include "ui/window/WindowLayout.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QTest>

// The window saves as it closes, while the event loop still runs: by its close button,
// by "!выход", at a logout and on a termination signal.
class TestShutdown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closingSavesBeforeTheWindowGoesAway()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!QFile::exists(fixture.filePath(QStringLiteral("Settings.ini"))));
        QVERIFY(window.close());
        // Saved by the close itself, not by the window's destruction later.
        const QByteArray saved = fixture.readFile(QStringLiteral("Settings.ini"));
        QVERIFY(saved.contains("[Position]"));
        QVERIFY(saved.contains("och=0"));
        // Destroying the closed window does not save a second time.
        QFile::remove(fixture.filePath(QStringLiteral("Settings.ini")));
        fixture.stop();
        QVERIFY(!QFile::exists(fixture.filePath(QStringLiteral("Settings.ini"))));
    }

    // A termination signal while a start-up message box was open: the window goes without a
    // save, by its close or its destruction, and the file stays as it was.
    void aStartCutShortSavesNothing()
    {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("Settings.ini"), "[settings]\noch=100\n");
        MainWindow& window = fixture.start();
        window.game().session().totalPoints = 150;
        window.endWithoutSaving();
        window.close();
        fixture.stop();
        QCOMPARE(fixture.readFile(QStringLiteral("Settings.ini")), QByteArray("[settings]\noch=100\n"));
        QCOMPARE(QDir(fixture.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList { QStringLiteral("dic"), QStringLiteral("Settings.ini") }));
    }

    void aFailedSaveIsShownWhileTheWindowIsStillThere()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A folder in the file's place: the save cannot replace it.
        QVERIFY(QDir(fixture.dir.path()).mkdir(QStringLiteral("Settings.ini")));
        bool visibleWhenShown = false;
        fixture.dialogs.onMessage = [&](const QString&) { visibleWhenShown = window.isVisible(); };
        QVERIFY(window.close());
        QCOMPARE(fixture.dialogs.messages,
            QStringList(
                { QStringLiteral("Unable to write to %1")
                        .arg(QDir::toNativeSeparators(fixture.filePath(QStringLiteral("Settings.ini")))) }));
        QVERIFY(visibleWhenShown);
        fixture.stop();
        QCOMPARE(fixture.dialogs.messages.size(), 1);
    }

    void aCloseWhileTheSaveIsOpenWaitsForIt()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QDir(fixture.dir.path()).mkdir(QStringLiteral("Settings.ini")));
        bool secondCloseAccepted = true;
        fixture.dialogs.onMessage = [&](const QString&) {
            // The player presses the close button again while the message box is open.
            QCloseEvent again;
            QApplication::sendEvent(&window, &again);
            secondCloseAccepted = again.isAccepted();
        };
        QVERIFY(window.close());
        QVERIFY(!secondCloseAccepted);
        QCOMPARE(fixture.dialogs.messages.size(), 1);
    }

    void aLogoutSaves()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.game().session().totalPoints = 41;
        // What the session manager's commit request reaches: the window's save for it.
        window.saveForSessionEnd();
        QVERIFY(fixture.readFile(QStringLiteral("Settings.ini")).contains("och=41"));
    }

    // Another copy of the game saved its points meanwhile: the save adds this copy's to them,
    // and a logout followed by the close adds them once.
    void theSaveAddsThisCopysPointsOnce()
    {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("Settings.ini"), "[settings]\noch=100\n3=1000000\n");
        MainWindow& window = fixture.start();
        window.game().session().totalPoints = 104;
        window.game().records().setRecord(3, 1500);
        const QString path = fixture.filePath(QStringLiteral("Settings.ini"));
        StoredSettings other = SettingsFile::read(path);
        other.totalPoints = 103;
        other.records.setRecord(3, 1200);
        QVERIFY(SettingsFile::write(path, other));
        window.saveForSessionEnd();
        QCOMPARE(SettingsFile::read(path).totalPoints, 107);
        fixture.stop();
        const StoredSettings saved = SettingsFile::read(path);
        QCOMPARE(saved.totalPoints, 107);
        QCOMPARE(saved.records.recordFor(3), 1200);
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }

    // A desktop may park a minimised window anywhere (Windows sends it to -32000); what is
    // saved is the rectangle it had when last seen.
    void aMinimisedWindowSavesItsLastShownRectangle()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(120, 90, 900, 500);
        QTRY_COMPARE(window.geometry(), QRect(120, 90, 900, 500));
        const QRect shown = window.layout().outerRect();
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        window.setGeometry(-32000, -32000, 160, 30);
        QTRY_COMPARE(window.geometry().topLeft(), QPoint(-32000, -32000));
        fixture.stop();
        const QByteArray saved = fixture.readFile(QStringLiteral("Settings.ini"));
        const QString expected = QStringLiteral("X=%1\nY=%2\nH=%3\nW=%4")
                                     .arg(shown.x())
                                     .arg(shown.y())
                                     .arg(shown.height())
                                     .arg(shown.width());
        QVERIFY2(saved.contains(expected.toLatin1()), qPrintable(expected + QString::fromLatin1(saved)));
    }
};

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
