/*
 * Starts the whole window in a WindowFixture and checks what a user would find: fonts, sizes,
 * settings, colours, records and the welcome lines. Tests that need a special program folder
 * change its files between building the fixture and calling start, because start is what reads or
 * deletes them. Results come from the window and its parts, and from the messages that the
 * fixture's dialogs collect in place of real boxes.
 */
#include "WindowFixture.h"
#include "WindowHelpers.h"
#include "core/chat/ChatWriter.h"
#include "core/game/GameController.h"
#include "ui/chat/InputLine.h"
#include "ui/window/ClickableLabel.h"
#include "ui/window/SettingsPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

// Start-up and shutdown of the whole program in a fresh program folder.
class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The controls are built with the window's font as the application's default for
    // a moment; the default that dialogs and message boxes use is the desktop's after it.
    void theWindowFontStaysInTheWindow()
    {
        const QFont desktop = QApplication::font();
        // On a desktop whose own font is Tahoma a leaked window font could not be told from the
        // right one, so the test stops here.
        QVERIFY(desktop.family() != QStringLiteral("Tahoma"));
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        QCOMPARE(QApplication::font(), desktop);
        // Qt can also hold default fonts for single widget classes, which QApplication::font()
        // without arguments does not show, so a real message box is asked as well.
        QCOMPARE(QMessageBox().font(), desktop);
        QList<QWidget*> controls { &window.inputLine() };
        // The search covers the whole tree below the panel, so line edits nested inside other
        // controls are checked too.
        for (QLineEdit* edit : window.settingsPanel().findChildren<QLineEdit*>())
            controls.append(edit);
        // as_const keeps the loop from detaching the list.
        for (QWidget* control : std::as_const(controls))
            QCOMPARE(control->font().family(), QStringLiteral("Tahoma"));
    }

    void theFirstStart()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SettingsPanel& panel = window.settingsPanel();
        // The frame geometry includes the window manager's borders and title bar, so 800 by 450 is
        // the outer size.
        QCOMPARE(window.frameGeometry().size(), QSize(800, 450));
        const QRect screen = window.screen()->geometry();
        // The window is centred on the full screen, not on the area that desktop panels leave
        // free: a screen of 1920 by 1080 gives the corner (560, 315).
        QCOMPARE(window.frameGeometry().topLeft(),
            QPoint((screen.width() - 800) / 2, (screen.height() - 450) / 2));
        QVERIFY(panel.isVisible());
        QCOMPARE(panel.sizeBox->currentText(), QStringLiteral("8"));
        QCOMPARE(window.transcript().font().pointSize(), 8);
        QCOMPARE(panel.fontBox->currentText(), QStringLiteral("Tahoma"));
        QCOMPARE(window.transcript().font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(panel.delayFromField->text(), QStringLiteral("1"));
        QCOMPARE(panel.delayToField->text(), QStringLiteral("4"));
        QCOMPARE(panel.timeoutField->text(), QStringLiteral("20"));
        QVERIFY(panel.capitalsOption->isChecked());
        QVERIFY(panel.scrollBarsOption->isChecked());
        for (const auto& row : panel.soundRows)
            QCOMPARE(row.box->text(), QStringLiteral("Без звука"));
        QCOMPARE(window.inputLine().palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(window.inputLine().palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(window.transcript().backgroundColour(), QColor(Qt::white));
        // Colours are integers with red in the lowest byte. 255 is pure red, and 684799 is
        // 0x0A72FF, so red is FF, green 72 and blue 0A, as the two labels show below.
        QCOMPARE(window.chat().botColour(), 255);
        QCOMPARE(window.chat().playerColour(), 684799);
        QCOMPARE(panel.botColourLabel->textColour(), QColor(255, 0, 0));
        QCOMPARE(panel.playerColourLabel->textColour(), QColor(0xFF, 0x72, 0x0A));
        QCOMPARE(window.game().session().totalPoints, 0);
        QCOMPARE(window.game().session().state(), GameState::NotStarted);
        // With no saved records each length from 1 to 50, both ends included, starts from the same
        // value.
        for (int length = 1; length <= 50; ++length)
            QCOMPARE(window.game().records().recordFor(length), 199999);
        const QString s(10, u' ');
        QCOMPARE(bodies(window.transcript()),
            QStringList({ " <Lexiquester> " + s + "Добро пожаловать в тренажер Lexiquester!",
                " <Lexiquester> " + s + "Для начала игры наберите команду \"!поехали\"",
                " <Lexiquester> " + s
                    + "С остальными командами можно ознакомиться, набрав первым символом знак вопроса" }));
        // QCOMPARE wants the same type on both sides, hence the cast to the type that focusWidget
        // returns.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&window.inputLine()));
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }

    void theInstallerLeftoverIsDeleted()
    {
        WindowFixture fixture;
        // The file must be in place before start, since the deletion is part of starting up.
        fixture.writeFile(QStringLiteral("Lexiquester_install.exe"), "MZ");
        fixture.start();
        QVERIFY(!QFile::exists(fixture.filePath(QStringLiteral("Lexiquester_install.exe"))));
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }

    void aHiddenPanelIsRestored()
    {
        WindowFixture fixture;
        // The value 0 for arrows is what keeps the panel folded; it has to be on disk before start
        // reads the settings.
        fixture.writeFile(QStringLiteral("Settings.ini"), "[settings]\narrows=0\n");
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.settingsPanel().isVisible());
        QCOMPARE(window.panelToggle().text(), QStringLiteral("<"));
        QCOMPARE(window.panelToggle().toolTip(), QStringLiteral("Развернуть панель настроек"));
        // With the panel hidden the transcript and the input line both take the frame's width less
        // 44 pixels, so a frame of 800 leaves 756.
        QCOMPARE(window.transcript().width(), window.frameGeometry().width() - 44);
        QCOMPARE(window.inputLine().width(), window.frameGeometry().width() - 44);
    }

    void anEmptyDictionaryIsReportedBeforeTheWelcome()
    {
        // The length has to be given, because the data begins with a zero byte and the constructor
        // would otherwise stop there and make an empty array. A dictionary that starts with a zero
        // byte counts as empty, even with five more bytes after it.
        WindowFixture fixture(QByteArray("\0after", 6));
        MainWindow& window = fixture.start();
        QCOMPARE(fixture.dialogs.messages, QStringList { QStringLiteral("Словарь пустой") });
        // The welcome lines follow once the box is closed.
        QCOMPARE(transcriptLines(window.transcript()).size(), 3);
    }

    void aMissingFolderFailsStartUpBeforeTheWelcome()
    {
        WindowFixture fixture;
        QDir(fixture.folder() + QStringLiteral("dic")).removeRecursively();
        MainWindow& window = fixture.start();
        QCOMPARE(fixture.dialogs.messages.size(), 1);
        // Only the beginning of the message is fixed: the text with the full path of the file that
        // could not be opened. Whatever follows it may vary.
        QVERIFY2(
            fixture.dialogs.messages[0].startsWith(QStringLiteral("Cannot open file \"%1\". ")
                                                       .arg(fixture.folder() + QStringLiteral("dic/dict"))),
            qPrintable(fixture.dialogs.messages[0]));
        QCOMPARE(window.settingsPanel().dictionaryBox->count(), 0);
        // An empty dictionary is reported and the three welcome lines still follow; here the error
        // ends the start-up, so the transcript stays blank.
        QCOMPARE(transcriptLines(window.transcript()).size(), 0);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
