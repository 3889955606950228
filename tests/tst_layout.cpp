/*
 * Drives a real MainWindow, built by a WindowFixture, and compares its widgets' positions, fonts,
 * colours, scroll values and focus with fixed expected numbers. Each test function makes a fixture
 * of its own, so a window, its settings file and the scripted dialog answers are not carried from
 * one test to the next. Settings have to be written before the fixture's start(), and several
 * checks run after the window is exposed, when its real size is known. The helpers in the unnamed
 * namespace send wheel turns, clicks and list choices through Qt's event handling, so the tests
 * take the player's path and not a shortcut through setters.
 */
#include "Version.h"
#include "WindowFixture.h"
#include "WindowHelpers.h"
#include "core/chat/ChatWriter.h"
#include "core/platform/Failure.h"
#include "ui/chat/InputLine.h"
#include "ui/window/AppearanceController.h"
#include "ui/window/ClickableLabel.h"
#include "ui/window/SettingsPanel.h"
#include "ui/window/WindowLayout.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace {
// A snapshot of three horizontal positions in the window's coordinates, taken before and after a
// change so that the two can be compared. chatRight is the first pixel past the transcript, not
// its last one.
struct Layout
{
    int panelLeft, toggleLeft, chatRight;
};

Layout layoutOf(MainWindow& window)
{
    // QRect::right() is left + width - 1, so the 1 is added back: a transcript at x 8 with width
    // 552 gives 560, not 559.
    return { window.settingsPanel().x(), window.panelToggle().x(),
        window.transcript().geometry().right() + 1 };
}

// Turns the wheel over the target by the given angle: 120 is one notch of an ordinary mouse,
// positive is away from the player and negative is towards the player.
void wheel(QWidget* target, int turn)
{
    QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, turn), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack and callers can read the scroll bar on their next line.
    QApplication::sendEvent(target, &event);
}

// The player opens the box's list and picks the item with Enter.
void pickItem(QComboBox* box, int index)
{
    box->showPopup();
    // The list may open with a delay, so this polls instead of checking once. A failing check
    // leaves this helper but not the test that called it, which goes on to its own comparisons;
    // the function must return void for these macros to compile.
    QTRY_VERIFY(box->view()->isVisible());
    // This moves the highlight within the open list; the Enter that follows is what makes it a
    // choice by the player.
    box->view()->setCurrentIndex(box->model()->index(index, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTRY_VERIFY(!box->view()->isVisible());
}

void clickToggle(MainWindow& window)
{
    QTest::mouseClick(&window.panelToggle(), Qt::LeftButton);
}
} // namespace

// The window's layout, the panel toggle, the wheel and the appearance controls.
class TestLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Supplies the rows for geometry(): Qt Test pairs the two by the _data suffix and runs
    // geometry() once for each row.
    void geometry_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("panelLeft");
        QTest::addColumn<int>("toggleLeft");
        QTest::addColumn<int>("chatRight");
        // The numbers are distances from the right edge. Shown: the panel starts at 800 - 222 =
        // 578, the 12 pixel toggle at 578 - 12 = 566, and the chat ends 6 pixels before it at 560.
        // Hidden: the toggle goes to 800 - 30 = 770 and the chat ends at 764, while the panel
        // keeps its x of 578 though it is not visible. Wider windows shift all three by the added
        // width.
        QTest::newRow("800, shown") << 800 << true << 578 << 566 << 560;
        QTest::newRow("800, hidden") << 800 << false << 578 << 770 << 764;
        QTest::newRow("900, shown") << 900 << true << 678 << 666 << 660;
        QTest::newRow("1200, hidden") << 1200 << false << 978 << 1170 << 1164;
    }

    void geometry()
    {
        QFETCH(int, width);
        QFETCH(bool, shown);
        QFETCH(int, panelLeft);
        QFETCH(int, toggleLeft);
        QFETCH(int, chatRight);
        WindowFixture fixture;
        // The file has to exist before start(), because the row's width and panel state are to
        // reach the window as stored settings and not through calls on it.
        fixture.writeFile(QStringLiteral("Settings.ini"),
            QStringLiteral("[Position]\nW=%1\nH=600\n[settings]\narrows=%2\n")
                .arg(width)
                .arg(shown ? 1 : 0)
                .toUtf8());
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The stored W and H describe the window with its frame, hence frameGeometry() and not
        // size().
        QCOMPARE(window.frameGeometry().size(), QSize(width, 600));
        const Layout layout = layoutOf(window);
        QCOMPARE(layout.panelLeft, panelLeft);
        QCOMPARE(layout.toggleLeft, toggleLeft);
        QCOMPARE(layout.chatRight, chatRight);
        // The input line ends at the same edge as the transcript in both panel states.
        QCOMPARE(window.inputLine().geometry().right() + 1, chatRight);
        QCOMPARE(window.settingsPanel().isVisible(), shown);
        QCOMPARE(window.panelToggle().text(), shown ? QStringLiteral(">") : QStringLiteral("<"));
        QCOMPARE(window.panelToggle().toolTip(),
            shown ? QStringLiteral("Скрыть панель настроек") : QStringLiteral("Развернуть панель настроек"));
        QCOMPARE(window.panelToggle().width(), 12);
        QCOMPARE(window.panelToggle().height(), window.settingsPanel().height());
        QCOMPARE(window.transcript().x(), 8);
        QCOMPARE(window.inputLine().y() + window.inputLine().height(), window.height() - 8);
    }

    void resizingFollowsTheAnchors()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.frameGeometry().size(), QSize(800, 450));
        // minimumSize() leaves out the frame, so the frame's share, frame size less client size,
        // is added before comparing with 800 by 450.
        QCOMPARE(window.minimumSize() + (window.frameGeometry().size() - window.size()), QSize(800, 450));
        const Layout before = layoutOf(window);
        const int transcriptHeight = window.transcript().height();
        window.resize(window.size() + QSize(100, 50));
        // A window system may apply a resize later, so this waits for the new size; taking the
        // second snapshot earlier could measure the old layout.
        QTRY_COMPARE(window.frameGeometry().size(), QSize(900, 500));
        const Layout after = layoutOf(window);
        QCOMPARE(after.panelLeft, before.panelLeft + 100);
        QCOMPARE(after.toggleLeft, before.toggleLeft + 100);
        QCOMPARE(after.chatRight, before.chatRight + 100);
        QCOMPARE(window.transcript().height(), transcriptHeight + 50);
        QCOMPARE(window.panelToggle().height(), window.settingsPanel().height());
    }

    // Hiding and showing the panel must be a round trip: same positions, focus in the input line
    // and the transcript still at its end.
    void twoTogglesGiveBackTheLayout()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        for (int i = 0; i < 50; ++i)
            window.chat().sayBotLine(QString::number(i), false);
        const Layout before = layoutOf(window);
        clickToggle(window);
        QVERIFY(!window.settingsPanel().isVisible());
        // With the panel hidden the transcript runs from x 8 to 800 - 36 = 764, which makes it 756
        // wide, that is 800 - 44.
        QCOMPARE(window.transcript().width(), 800 - 44);
        QCOMPARE(window.transcript().geometry().right() + 1, 800 - 36);
        // Focus is moved away first, so that finding it in the input line afterwards shows that
        // the toggle put it there.
        window.transcript().setFocus();
        clickToggle(window);
        const Layout after = layoutOf(window);
        QCOMPARE(after.panelLeft, before.panelLeft);
        QCOMPARE(after.toggleLeft, before.toggleLeft);
        QCOMPARE(after.chatRight, before.chatRight);
        QCOMPARE(window.focusWidget(), static_cast<QWidget*>(&window.inputLine()));
        // The width changes rewrap the text and so change the scroll range; one unit of slack is
        // allowed at the end.
        QScrollBar* bar = window.transcript().verticalScrollBar();
        QVERIFY(bar->value() >= bar->maximum() - 1);
    }

    void wheelScrollsThePanelInSteps()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScrollBar* bar = window.settingsPanel().verticalScrollBar();
        // The steps below reach 40. A range of 60 or less could let the end of the bar stand in
        // for a correct step.
        QVERIFY(bar->maximum() > 60);
        window.inputLine().setFocus();
        wheel(&window.inputLine(), 120); // away from the player at the top: nothing
        QCOMPARE(bar->value(), 0);
        wheel(&window.inputLine(), -120);
        QCOMPARE(bar->value(), 20);
        wheel(&window.inputLine(), -30); // a fine-grained wheel: still one step a message
        QCOMPARE(bar->value(), 40);
        wheel(window.settingsPanel().viewport(), 120); // under the mouse: the focused control decides
        QCOMPARE(bar->value(), 20);
        // From 20, forty steps of 20 would reach 820, so the bar stops at its maximum as long as
        // the panel's range is no larger than that. One more turn must then leave it there.
        for (int i = 0; i < 40; ++i)
            wheel(&window.inputLine(), -120);
        QCOMPARE(bar->value(), bar->maximum());
        wheel(&window.inputLine(), -120);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void wheelScrollsTheTranscriptWhileThePanelIsHidden()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Enough lines to overflow the transcript; without a scroll range the turn below could not
        // move anything.
        for (int i = 0; i < 200; ++i)
            window.chat().sayBotLine(QString::number(i), false);
        clickToggle(window);
        QVERIFY(!window.settingsPanel().isVisible());
        QScrollBar* bar = window.transcript().verticalScrollBar();
        const int end = bar->value();
        QVERIFY(end > 0);
        wheel(&window.inputLine(), 120);
        QVERIFY(bar->value() < end);
        // The hidden panel must not take the turn as well, or it would reappear scrolled.
        QCOMPARE(window.settingsPanel().verticalScrollBar()->value(), 0);
    }

    void scrollBarsOption()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        QCOMPARE(window.transcript().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Focus goes to the option first, so the later check proves that the click handed it back
        // to the input line. The second option repeats this for a control that has nothing to do
        // with scroll bars.
        window.settingsPanel().scrollBarsOption->setFocus();
        QTest::mouseClick(window.settingsPanel().scrollBarsOption, Qt::LeftButton);
        QCOMPARE(window.transcript().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(window.transcript().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(window.focusWidget(), static_cast<QWidget*>(&window.inputLine()));
        window.settingsPanel().capitalsOption->setFocus();
        QTest::mouseClick(window.settingsPanel().capitalsOption, Qt::LeftButton);
        QCOMPARE(window.focusWidget(), static_cast<QWidget*>(&window.inputLine()));
    }

    void panelControlsStandAtTheirPlaces()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        SettingsPanel& panel = window.settingsPanel();
        QCOMPARE(panel.appearanceGroup->title(), QStringLiteral("  Оформление  "));
        QCOMPARE(panel.settingsGroup->title(), QStringLiteral("  Настройки  "));
        QCOMPARE(panel.soundsGroup->title(), QStringLiteral("  Звуки  "));
        QVERIFY(panel.appearanceGroup->font().bold());
        // Qt hands a parent's font down to its children, so a control inside a bold group needs a
        // plain font of its own.
        QVERIFY(!panel.sizeBox->font().bold());
        // geometry() is relative to the widget's parent, so these rectangles are not window
        // coordinates.
        QCOMPARE(panel.appearanceGroup->geometry(), QRect(8, 4, 169, 177));
        QCOMPARE(panel.settingsGroup->geometry(), QRect(8, 188, 169, 212));
        QCOMPARE(panel.soundsGroup->geometry(), QRect(8, 408, 169, 250));
        QCOMPARE(panel.sizeBox->geometry(), QRect(110, 22, 41, 21));
        QCOMPARE(panel.fontBox->geometry(), QRect(12, 144, 145, 21));
        QCOMPARE(panel.dictionaryBox->geometry(), QRect(8, 183, 129, 21));
        QCOMPARE(panel.timeoutField->geometry(), QRect(138, 135, 24, 21));
        QCOMPARE(panel.editButton->toolTip(), QStringLiteral("Редактировать"));
        QCOMPARE(panel.inputTextColourLabel->cursor().shape(), Qt::PointingHandCursor);
        // The version macro has to be a string literal, since the compiler joins it to the text
        // before it.
        QCOMPARE(window.windowTitle(), QStringLiteral("Lexiquester v." LEXIQUESTER_VERSION));
        QCOMPARE(window.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(window.font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(window.font().pixelSize(), 11);
    }

    void colourLabelsSetAllTheirPlaces()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SettingsPanel& panel = window.settingsPanel();
        const QColor green(0, 200, 0);
        // Dialog colours are integers with red in the lowest byte and blue in the highest:
        // 0x00C800 is green 200, 0xFF0000 is pure blue and 0x030201 is QColor(1, 2, 3).
        fixture.dialogs.nextColour = 0x00C800;
        QTest::mouseClick(panel.inputBackColourLabel, Qt::LeftButton);
        QCOMPARE(fixture.dialogs.colourRequests, QList<int> { 0 }); // black before first use
        // Both input labels preview the input line, so a background picked through one must show
        // on the other too; the text colour below works the same way.
        QCOMPARE(panel.inputBackColourLabel->backColour(), green);
        QCOMPARE(panel.inputTextColourLabel->backColour(), green);
        QCOMPARE(window.inputLine().palette().color(QPalette::Base), green);

        // nextColour is not set again before this click, which is how the fake dialog is made to
        // answer as if cancelled. The request is still recorded.
        QTest::mouseClick(panel.inputTextColourLabel, Qt::LeftButton); // cancelled: nothing changes
        QCOMPARE(fixture.dialogs.colourRequests.size(), 2);
        QCOMPARE(fixture.dialogs.colourRequests.last(), 0x00C800); // starts from the colour returned last
        QCOMPARE(window.inputLine().palette().color(QPalette::Text), QColor(Qt::black));

        const QColor blue(0, 0, 255);
        fixture.dialogs.nextColour = 0xFF0000;
        QTest::mouseClick(panel.inputTextColourLabel, Qt::LeftButton);
        QCOMPARE(panel.inputBackColourLabel->textColour(), blue);
        QCOMPARE(panel.inputTextColourLabel->textColour(), blue);
        QCOMPARE(window.inputLine().palette().color(QPalette::Text), blue);

        fixture.dialogs.nextColour = 0x030201;
        QTest::mouseClick(panel.outputBackColourLabel, Qt::LeftButton);
        QCOMPARE(window.transcript().backgroundColour(), QColor(1, 2, 3));
        QCOMPARE(panel.outputBackColourLabel->backColour(), QColor(1, 2, 3));

        fixture.dialogs.nextColour = 10 | (20 << 8) | (30 << 16);
        QTest::mouseClick(panel.botColourLabel, Qt::LeftButton);
        QCOMPARE(panel.botColourLabel->textColour(), QColor(10, 20, 30));
        QCOMPARE(window.chat().botColour(), 10 | (20 << 8) | (30 << 16));

        fixture.dialogs.nextColour = 40 | (50 << 8) | (60 << 16);
        QTest::mouseClick(panel.playerColourLabel, Qt::LeftButton);
        QCOMPARE(panel.playerColourLabel->textColour(), QColor(40, 50, 60));
        QCOMPARE(window.chat().playerColour(), 40 | (50 << 8) | (60 << 16));
        // Six clicks were made, the cancelled one included, and each must have opened the dialog
        // exactly once.
        QCOMPARE(fixture.dialogs.colourRequests.size(), 6);
    }

    void sizeBoxByThePlayerAndByTheProgram()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        QComboBox* box = window.settingsPanel().sizeBox;
        QCOMPARE(window.transcript().font().pointSize(), 8);
        // setCurrentIndex does not emit QComboBox's activated signal, which Qt keeps for choices
        // made by the user.
        box->setCurrentIndex(3); // the program: no change of size
        QCOMPARE(window.transcript().font().pointSize(), 8);
        // Item 3 is already current here, so the pick must take effect even though the index does
        // not change.
        pickItem(box, 3); // the player picks "14"
        QCOMPARE(window.transcript().font().pointSize(), 14);
        QCOMPARE(window.focusWidget(), static_cast<QWidget*>(&window.inputLine()));

        // Typing over the selected text gives "8"; the release brings back the remembered item.
        box->setFocus();
        // With the whole text selected, the typed character replaces it; otherwise it would be
        // inserted at the caret, as in the "128" case below.
        box->lineEdit()->selectAll();
        QTest::keyPress(box, Qt::Key_Z);
        QCOMPARE(box->currentText(), QStringLiteral("8"));
        QCOMPARE(window.transcript().font().pointSize(), 8);
        QTest::keyRelease(box, Qt::Key_Z);
        // The remembered item is index 0, although "14" was picked from the list earlier.
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(window.transcript().font().pointSize(), 8);

        // With the caret after "12" a typed key makes 128 until it is released.
        box->setCurrentIndex(2);
        box->setFocus();
        box->lineEdit()->end(false);
        // Even Backspace types an "8" here instead of deleting, so "12" becomes "128" and that
        // size is applied at once.
        QTest::keyPress(box, Qt::Key_Backspace);
        QCOMPARE(box->currentText(), QStringLiteral("128"));
        QCOMPARE(window.transcript().font().pointSize(), 128);
        QTest::keyRelease(box, Qt::Key_Backspace);
        QCOMPARE(box->currentText(), QStringLiteral("8"));
    }

    void sizeBoxTextThatIsNoNumber()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        QComboBox* box = window.settingsPanel().sizeBox;
        // No key types anything but "8" here, so such a text comes from elsewhere.
        box->lineEdit()->setText(QStringLiteral("abc"));
        // Stays empty if nothing is thrown, so the comparison below also fails when the error is
        // missing.
        QString message;
        try {
            window.appearance().applyTextSize();
        } catch (const Failure& failure) {
            message = failure.message();
        }
        QCOMPARE(message, QStringLiteral("'abc' is not a valid integer value"));
        QCOMPARE(window.transcript().font().pointSize(), 8);
        // Empty text is not an error, unlike "abc": the call must return normally and put the item
        // back.
        box->lineEdit()->setText(QString());
        window.appearance().applyTextSize();
        QCOMPARE(box->currentText(), QStringLiteral("8")); // the remembered item comes back
    }

    void fontBoxTypingDeletesAndTheReleaseRestores()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        QComboBox* box = window.settingsPanel().fontBox;
        box->setFocus();
        box->lineEdit()->end(false);
        // Any typed letter removes the character before the caret, hence the caret is set at the
        // end first. The shortened "Tahom" is applied as a font family straight away, until the
        // release restores the name.
        QTest::keyPress(box, Qt::Key_X);
        QCOMPARE(box->currentText(), QStringLiteral("Tahom"));
        QCOMPARE(window.transcript().font().family(), QStringLiteral("Tahom"));
        QTest::keyRelease(box, Qt::Key_X);
        QCOMPARE(box->currentText(), QStringLiteral("Tahoma"));
        QCOMPARE(window.transcript().font().family(), QStringLiteral("Tahoma"));
        pickItem(box, 2);
        QCOMPARE(window.transcript().font().family(), QStringLiteral("Times New Roman"));
        // The remembered index is the one of start-up, whatever was picked since.
        box->setFocus();
        // keyClick is a press and a release, and the release is what brings the start-up font back
        // over the picked "Times New Roman".
        QTest::keyClick(box, Qt::Key_Home);
        QCOMPARE(box->currentText(), QStringLiteral("Tahoma"));
    }
};

// The tests create widgets, so they need the QApplication that QTEST_MAIN sets up, not the guiless
// variant.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
