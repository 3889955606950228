/*
 * Runs a main window through start and stop in a fixture's folder and compares Settings.ini with
 * the widgets and the game state. A test puts the files it needs into the folder before start(),
 * changes the window, and calls stop() before it reads the file, because the settings are sure to
 * be written by then. A second start() on the same fixture shows what was loaded back. Failed
 * writes show up in fixture.dialogs.messages.
 */
#include "FileSizeLimit.h"
#include "TestText.h"
#include "WindowFixture.h"
#include "WindowHelpers.h"
#include "core/chat/ChatWriter.h"
#include "core/dictionary/DictionaryController.h"
#include "core/game/GameController.h"
#include "core/sound/SoundCues.h"
#include "ui/chat/InputLine.h"
#include "ui/window/AppearanceController.h"
#include "ui/window/ClickableLabel.h"
#include "ui/window/SettingsPanel.h"
#include "ui/window/WindowLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

// The settings file as the window uses it: start-up puts every key into the window,
// shutdown writes what the window shows.
class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With no Settings.ini the window runs on defaults, and shutdown writes them out. The default
    // height of 371 is below the window's minimum of 450, so the expected text carries the raised
    // height.
    void aFileMadeFromNothing()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        QVERIFY(!QFile::exists(fixture.filePath(QStringLiteral("Settings.ini")))); // start-up writes nothing
        // The position depends on the desktop, so it is taken from the live window before stop().
        const QPoint position = window.frameGeometry().topLeft();
        fixture.stop();
        QCOMPARE(QString::fromUtf8(fixture.readFile(QStringLiteral("Settings.ini"))),
            defaultSettingsFile(position.x(), position.y()));
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }

    // The settings changed here get values other than their defaults, so a key that was not saved
    // or not loaded shows up as a default after the second start.
    void everyKeySurvivesARestart()
    {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("dic/other"), "а\nб\n");
        {
            MainWindow& window = fixture.start();
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            SettingsPanel& panel = window.settingsPanel();
            // resize() takes the size without the frame, while H and W hold the size with it, so
            // the frame's share is taken off first.
            window.resize(QSize(1000, 600) - window.layout().frameExtra()); // the outer size
            panel.sizeBox->setCurrentIndex(3);
            panel.fontBox->setCurrentIndex(2);
            panel.delayFromField->setText(QStringLiteral("2"));
            panel.delayToField->setText(QStringLiteral("3"));
            panel.capitalsOption->setChecked(false);
            panel.scrollBarsOption->setChecked(false);
            window.sounds().setPath(1, QStringLiteral("/a/один.wav"));
            window.sounds().setPath(3, QStringLiteral("/c/три.wav"));
            // Colours are numbers with red in the low byte: 0x030201 comes back as QColor(1, 2,
            // 3). Different bytes within each colour would reveal swapped channels.
            window.appearance().setInputTextColour(0x030201);
            window.appearance().setInputBackColour(0x060504);
            window.appearance().setOutputBackColour(0x090807);
            window.appearance().setBotColour(0x0C0B0A);
            window.appearance().setPlayerColour(0x0F0E0D);
            // Hiding the panel through its button has to end up as arrows=0 in the file. The
            // fields set after the click show that a hidden panel is saved too.
            QTest::mouseClick(&window.panelToggle(), Qt::LeftButton);
            QVERIFY(!panel.isVisible());
            panel.timeoutField->setText(QStringLiteral("33"));
            panel.dictionaryBox->setEditText(QStringLiteral("other"));
            window.game().session().totalPoints = 4321;
            window.game().records().setRecord(7, 500);
            window.game().records().setRecord(50, 12345);
            fixture.stop();
        }
        const QString written = QString::fromUtf8(fixture.readFile(QStringLiteral("Settings.ini")));
        QVERIFY2(written.contains(QStringLiteral("\nH=600\nW=1000\n")), qPrintable(written));
        QVERIFY(written.contains(QStringLiteral("\narrows=0\n")));
        // Colours are written in decimal: 3 * 65536 + 2 * 256 + 1 = 197121.
        QVERIFY(written.contains(QStringLiteral("\ninputcolor=197121\n")));

        MainWindow& window = fixture.start();
        SettingsPanel& panel = window.settingsPanel();
        QCOMPARE(window.frameGeometry().size(), QSize(1000, 600));
        QCOMPARE(panel.sizeBox->currentIndex(), 3);
        QCOMPARE(window.transcript().font().pointSize(), 14);
        QCOMPARE(panel.fontBox->currentIndex(), 2);
        QCOMPARE(window.transcript().font().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(panel.delayFromField->text(), QStringLiteral("2"));
        QCOMPARE(panel.delayToField->text(), QStringLiteral("3"));
        QVERIFY(!panel.capitalsOption->isChecked());
        QVERIFY(!panel.scrollBarsOption->isChecked());
        QCOMPARE(window.transcript().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(window.sounds().slot(1).path(), QStringLiteral("/a/один.wav"));
        QCOMPARE(window.sounds().slot(2).path(), QString());
        // Sound slots count from 1 and soundRows from 0, so slot 3 is row 2. A row shows the
        // file's base name, or a fixed text when its slot has no path.
        QCOMPARE(panel.soundRows[1].box->text(), QStringLiteral("Без звука"));
        QCOMPARE(panel.soundRows[2].box->text(), QStringLiteral("три"));
        QCOMPARE(window.inputLine().palette().color(QPalette::Text), QColor(1, 2, 3));
        QCOMPARE(panel.inputBackColourLabel->textColour(), QColor(1, 2, 3));
        QCOMPARE(window.inputLine().palette().color(QPalette::Base), QColor(4, 5, 6));
        QCOMPARE(window.transcript().backgroundColour(), QColor(7, 8, 9));
        QCOMPARE(window.chat().botColour(), 0x0C0B0A);
        QCOMPARE(panel.botColourLabel->textColour(), QColor(10, 11, 12));
        QCOMPARE(window.chat().playerColour(), 0x0F0E0D);
        QCOMPARE(panel.playerColourLabel->textColour(), QColor(13, 14, 15));
        QVERIFY(!panel.isVisibleTo(&window));
        QCOMPARE(window.panelToggle().text(), QStringLiteral("<"));
        QCOMPARE(window.transcript().width(), 1000 - 44);
        QCOMPARE(panel.timeoutField->text(), QStringLiteral("33"));
        QCOMPARE(panel.dictionaryBox->currentText(), QStringLiteral("other"));
        // Two entries match the two lines of dic/other, so the dictionary was really loaded and
        // not just named in the box.
        QCOMPARE(window.dictionary().dictionarySize(), 2);
        QCOMPARE(window.game().session().totalPoints, 4321);
        QCOMPARE(window.game().session().sessionPoints, 0);
        QCOMPARE(window.game().records().recordFor(7), 500);
        QCOMPARE(window.game().records().recordFor(50), 12345);
        QCOMPARE(window.game().records().recordFor(8), 199999);
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }

    // Values the window cannot show as they stand: a size below the minimum, box
    // indexes out of range.
    void handEditedValuesReachTheWindow()
    {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("Settings.ini"),
            "[Position]\nH=300\nW=700\n[settings]\nbig=yes\nbars=5\ninputcolor=0x0000FF\n"
            "7=250000\n9=-700\n10=abc\nsize=9\nfont=-1\ntiming=\nsound1=\"/q/x y.wav\"\n");
        MainWindow& window = fixture.start();
        SettingsPanel& panel = window.settingsPanel();
        QCOMPARE(window.frameGeometry().size(), QSize(800, 450)); // raised to the minimum
        // The word yes is no number, so big falls back to its default, true. bars=5 counts as true
        // because it is not zero.
        QVERIFY(panel.capitalsOption->isChecked());
        QVERIFY(panel.scrollBarsOption->isChecked());
        QCOMPARE(window.inputLine().palette().color(QPalette::Text), QColor(255, 0, 0));
        // The file holds the record in milliseconds times 500, so 250000 / 500 = 500. For key 9,
        // -700 / 500 is cut towards zero to -1, and abc gives 199999, the value for no record.
        QCOMPARE(window.game().records().recordFor(7), 500);
        QCOMPARE(window.game().records().recordFor(9), -1);
        QCOMPARE(window.game().records().recordFor(10), 199999);
        // Neither 9 nor -1 is an entry of its box, so the boxes show their defaults, 0 for the
        // size and 1 for the font.
        QCOMPARE(panel.sizeBox->currentIndex(), 0);
        QCOMPARE(panel.fontBox->currentIndex(), 1);
        QCOMPARE(panel.timeoutField->text(), QString()); // present but empty stays empty
        QCOMPARE(window.sounds().slot(1).path(), QStringLiteral("/q/x y.wav"));
        QCOMPARE(panel.soundRows[0].box->text(), QStringLiteral("x y"));
        fixture.stop();
        const QString written = QString::fromUtf8(fixture.readFile(QStringLiteral("Settings.ini")));
        QVERIFY(written.contains(QStringLiteral("\nH=450\nW=800\n")));
        // On the way out 500 * 500 = 250000 again, and the text abc is replaced by the value for
        // no record, 199999 * 500 = 99999500.
        QVERIFY(written.contains(QStringLiteral("\n7=250000\n")));
        QVERIFY(written.contains(QStringLiteral("\n10=99999500\n")));
        QVERIFY(written.contains(QStringLiteral("\nsize=0\n")));
    }

    // Settings and dictionary are both in Windows-1251. The name in dic= has to be decoded
    // correctly before dic/Словарь can be found, so an error in the first file also costs the
    // second.
    void aWindows1251FileLoadsItsDictionary()
    {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("dic/Словарь"), cp1251(QStringLiteral("ёж*hedgehog\r\n")));
        fixture.writeFile(QStringLiteral("Settings.ini"),
            cp1251(QStringLiteral("[settings]\r\ndic=Словарь\r\noch=77\r\n")));
        MainWindow& window = fixture.start();
        QCOMPARE(window.settingsPanel().dictionaryBox->currentText(), QStringLiteral("Словарь"));
        QCOMPARE(window.dictionary().wordQueue().toList(), QStringList { QStringLiteral("ёж*hedgehog") });
        QCOMPARE(window.game().session().totalPoints, 77);
    }

    // Plays the same round twice, ended once by the !выход command and once by close(), and
    // expects files equal to the byte. Each run has its own fixture, so the second does not load
    // the points and the record saved by the first.
    void closingByCloseOrCommandWritesTheSameFile()
    {
        bool closedByCommand = false;
        auto play = [&closedByCommand](bool byCommand) {
            WindowFixture fixture(QByteArray("кот\n"));
            MainWindow& window = fixture.start();
            window.show();
            // QVERIFY returns without a value and so cannot be used in a lambda that returns
            // bytes. A failed wait returns a text instead, which the checks below reject.
            if (!QTest::qWaitForWindowExposed(&window))
                return QByteArray("the window was not shown");
            submit(&window.inputLine(), QStringLiteral("!поехали"));
            fixture.questionDelay().fire();
            // The record is the player's once the word is on screen.
            if (!QTest::qWaitFor(
                    [&window] { return window.game().session().questionClock.firstFrame().has_value(); }))
                return QByteArray("the question was not shown");
            // The answer time comes from the fixture's clock, which makes the record exactly 1234
            // ms however slow the machine is.
            fixture.clock.advance(1234);
            submit(&window.inputLine(), QStringLiteral("кот"));
            if (byCommand) {
                submit(&window.inputLine(), QStringLiteral("!выход"));
                closedByCommand = !window.isVisible(); // the command closes the window itself
            } else {
                window.close();
            }
            fixture.stop();
            return fixture.readFile(QStringLiteral("Settings.ini"));
        };
        const QByteArray byCommand = play(true);
        QVERIFY(closedByCommand);
        QVERIFY(byCommand.contains("\noch=4\n"));
        // The key is the length of the word кот, and the value is 1234 * 500 = 617000.
        QVERIFY(byCommand.contains("\n3=617000\n"));
        QCOMPARE(play(false), byCommand);
    }

    // The total is changed to 999 before the save, so an unchanged file shows that nothing was
    // written, not that the same text was written again.
    void aReadOnlyFolderKeepsTheOldFile()
    {
        if (geteuid() == 0)
            QSKIP("root may write into a read-only folder; the full-disk case covers the failure");
        WindowFixture fixture;
        const QByteArray old("[settings]\noch=5\n");
        fixture.writeFile(QStringLiteral("Settings.ini"), old);
        MainWindow& window = fixture.start();
        window.game().session().totalPoints = 999;
        // This stops new files from being created in the folder, though Settings.ini itself could
        // still be overwritten in place. The failure expected below therefore depends on the save
        // going through a new file.
        QFile::setPermissions(fixture.folder(), QFile::ReadOwner | QFile::ExeOwner);
        fixture.stop();
        // The permissions come back before the checks, because a failed QCOMPARE returns at once
        // and would leave a folder that cannot be emptied.
        QFile::setPermissions(fixture.folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString path = fixture.filePath(QStringLiteral("Settings.ini"));
        QCOMPARE(fixture.dialogs.messages,
            QStringList { QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)) });
        QCOMPARE(fixture.readFile(QStringLiteral("Settings.ini")), old);
    }

    void aFullDiskIsReportedAndKeepsTheOldFile()
    {
        WindowFixture fixture;
        const QByteArray old("[settings]\noch=5\n");
        fixture.writeFile(QStringLiteral("Settings.ini"), old);
        MainWindow& window = fixture.start();
        window.game().session().totalPoints = 999;
        {
            // The limit holds for this block alone, so it hits the write during stop() and is gone
            // before the file is read. The settings text with its 50 record lines is longer than
            // 200 bytes and cannot be completed.
            const FileSizeLimit full(200);
            fixture.stop();
        }
        const QString path = fixture.filePath(QStringLiteral("Settings.ini"));
        QCOMPARE(fixture.dialogs.messages,
            QStringList { QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)) });
        QCOMPARE(fixture.readFile(QStringLiteral("Settings.ini")), old);
        // No partly written file may be left beside the old one.
        QCOMPARE(
            QDir(fixture.folder()).entryList(QDir::Files), QStringList { QStringLiteral("Settings.ini") });
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
