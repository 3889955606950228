/*
 * Drives a real window through clicks, wheel turns and key presses, and checks which widget holds
 * the keyboard focus afterwards and what the controls did. Each test function builds its own
 * ShownWindow and goes on only if its ok flag is set, so no settings or focus carry over between
 * data rows. The free helpers choose widgets or build input events and hand them to
 * QApplication::notify, marked as if they came from the window system. Presses and releases are
 * sent separately, so that a release can go to whichever widget the press left in focus. The
 * expected Tab order is kept in one place, tabChain, which both Tab tests read.
 */
#include "WindowFixture.h"
#include "WindowHelpers.h"
#include "core/sound/SoundCues.h"
#include "ui/chat/InputLine.h"
#include "ui/chat/Transcript.h"
#include "ui/platform/KeyHook.h"
#include "ui/window/ClickableLabel.h"
#include "ui/window/SettingsPanel.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace {

// A window started in a fresh folder, shown and active, with the focus in the input line.
struct ShownWindow
{
    explicit ShownWindow(const QByteArray& settings = {})
    {
        // The file has to exist before start() so that the window finds it while starting. With
        // the default empty argument nothing is written and the window comes up with its defaults.
        if (!settings.isEmpty())
            fixture.writeFile(QStringLiteral("Settings.ini"), settings);
        MainWindow& w = fixture.start();
        w.show();
        w.activateWindow();
        // Activation and focus arrive asynchronously, so both are waited for. The focus wait is
        // skipped if the window never becomes active. The outcome is stored rather than verified
        // here, because a failed QVERIFY would only return from this constructor and the test
        // would go on; every test therefore starts with QVERIFY(shown.ok).
        ok = QTest::qWaitForWindowActive(&w) && QTest::qWaitFor([&] { return focus() == &w.inputLine(); });
    }
    MainWindow& window() { return *fixture.window; }
    SettingsPanel& panel() { return window().settingsPanel(); }
    static QWidget* focus() { return QApplication::focusWidget(); }

    WindowFixture fixture;
    bool ok = false;
};

// Where a click lands: a widget of the panel and a point in it.
struct Target
{
    QWidget* widget;
    QPoint point;
};

// Translates the readable name in a data row into a widget and a point in that widget's own
// coordinates. The names must match the rows of clickOnThePanelLeavesTheFocus_data() letter for
// letter.
Target clickTarget(SettingsPanel& panel, const QString& name)
{
    if (name == u"colour label")
        return { panel.inputBackColourLabel, QPoint(5, 5) };
    if (name == u"caption")
        return { panel.appearanceGroup->findChild<QLabel*>(), QPoint(5, 5) };
    // Three pixels in from the left and bottom edges, which keeps the click on the group box
    // itself and off the controls inside it.
    if (name == u"group frame")
        return { panel.settingsGroup, QPoint(3, panel.settingsGroup->height() - 3) };
    if (name == u"group caption")
        return { panel.soundsGroup, QPoint(20, 3) };
    if (name == u"empty part of the panel")
        return { panel.widget(), QPoint(panel.widget()->width() - 3, 100) };
    if (name == u"choose sound file")
        return { panel.soundRows[0].choose, QPoint(5, 5) };
    if (name == u"clear sound")
        return { panel.soundRows[1].clear, QPoint(5, 5) };
    if (name == u"play sound")
        return { panel.soundRows[2].play, QPoint(5, 5) };
    // An unknown name gives a null widget, which the caller's QVERIFY(where.widget) turns into a
    // failure before anything is clicked.
    return { nullptr, QPoint() };
}

// A turn of the wheel as the platform delivers it: to the widget under the mouse,
// passed on to its parents while nobody takes it.
void turnWheel(QWidget* under, int turn)
{
    // The middle of the widget, given to the event both in local and in global coordinates. The
    // pixel delta stays empty and only the vertical angle delta carries the turn: 120 is one notch
    // away from the user, -120 one notch toward them.
    const QPoint local(under->width() / 2, under->height() / 2);
    QWheelEvent event(local, under->mapToGlobal(local), QPoint(), QPoint(0, turn), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    // An event built in code counts as sent by the application. The mark makes spontaneous()
    // return true, as it does for real input, so handlers that tell the two apart take the same
    // path as for a player.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(under, &event);
}

// Sends one half of a key stroke to the given widget. Unlike QTest::keyClick, which gives press
// and release to the same widget, this lets a test press in one widget and release in another, and
// mark a release as an auto-repeat. It doesn't look at the focus: the caller chooses the receiver.
void sendKey(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    const QString& text = {}, bool autoRepeat = false)
{
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(to, &event);
}

// Every name other than "size" gives the font box, so a misspelt row would silently test that one.
QComboBox* box(SettingsPanel& panel, const QString& name)
{
    return name == u"size" ? panel.sizeBox : panel.fontBox;
}

// The controls in the order Tab visits them, from the input line on.
QList<QWidget*> tabChain(MainWindow& w)
{
    SettingsPanel& p = w.settingsPanel();
    // The order matters, not just the contents: tabLeavesTheBox() takes the neighbours of a box by
    // index. The size box is at 3, so Tab must reach the input text colour label at 4 and
    // Shift+Tab the panel toggle at 2. A control added to the window has to be put in here at its
    // place in the Tab order.
    QList<QWidget*> chain { &w.inputLine(), &w.transcript(), &w.panelToggle(), p.sizeBox,
        p.inputTextColourLabel, p.inputBackColourLabel, p.outputBackColourLabel, p.botColourLabel,
        p.playerColourLabel, p.fontBox, p.delayFromField, p.delayToField, p.capitalsOption,
        p.scrollBarsOption, p.timeoutField, p.dictionaryBox, p.editButton };
    // Each sound row adds three stops, visited row by row rather than column by column.
    for (const SettingsPanel::SoundRow& row : p.soundRows)
        chain << row.choose << row.clear << row.play;
    return chain;
}

// The point size the transcript is really drawn with, which can differ from the text standing in
// the size box.
int textSize(MainWindow& window)
{
    return window.transcript().font().pointSize();
}

} // namespace

// The keyboard focus and the keys as a player meets them: clicks, key presses and
// releases, Tab and the wheel, delivered as the platform delivers them.
class TestFocus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once for
    // each row. The column names given here must match the QFETCH names there.
    void clickOnThePanelLeavesTheFocus_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("fromTranscript");
        for (const char* target : { "colour label", "caption", "group frame", "group caption",
                 "empty part of the panel", "choose sound file", "clear sound", "play sound" }) {
            QTest::addRow("%s, focus in the input line", target) << QString::fromUtf8(target) << false;
        }
        QTest::newRow("colour label, focus in the transcript") << QStringLiteral("colour label") << true;
        QTest::newRow("empty part of the panel, focus in the transcript")
            << QStringLiteral("empty part of the panel") << true;
    }

    void clickOnThePanelLeavesTheFocus()
    {
        QFETCH(QString, target);
        QFETCH(bool, fromTranscript);
        ShownWindow shown;
        QVERIFY(shown.ok);
        MainWindow& w = shown.window();
        QWidget* before = &w.inputLine();
        if (fromTranscript) {
            // A scroll area takes mouse events in its viewport, so the click goes there, while the
            // focus is expected on the transcript itself.
            QTest::mouseClick(w.transcript().viewport(), Qt::LeftButton, {}, QPoint(20, 20));
            before = &w.transcript();
        }
        QCOMPARE(ShownWindow::focus(), before);

        // Set before the click, because the colour dialog is answered with this value during the
        // click.
        shown.fixture.dialogs.nextColour = 0x00FF00; // green, 0x00BBGGRR
        const Target where = clickTarget(shown.panel(), target);
        QVERIFY(where.widget);
        QTest::mouseClick(where.widget, Qt::LeftButton, {}, where.point);
        QCOMPARE(ShownWindow::focus(), before);

        // Shows that the click did its work and wasn't just swallowed: one dialog was asked for
        // and the green it returned became the input line's background.
        if (target == u"colour label") {
            QCOMPARE(shown.fixture.dialogs.colourRequests.size(), 1);
            QCOMPARE(w.inputLine().palette().color(QPalette::Base), QColor(0, 0xFF, 0));
        }
        if (!fromTranscript) {
            // What the player types next goes into the input line.
            typeText(ShownWindow::focus(), QStringLiteral("да"));
            QCOMPARE(w.inputLine().text(), QStringLiteral("да"));
        }
    }

    void keyReleaseReachesTheBox_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("whilePressed"); // the box's text between press and release
        QTest::addColumn<int>("sizeWhilePressed"); // of the transcript; 0 for the font box
        QTest::addColumn<QString>("faceWhilePressed"); // empty for the size box
        QTest::addColumn<bool>("focusMovedByPress");

        // Fills the face column in the size rows, where it isn't compared.
        const QString none;
        // The rows begin with "14" or "Verdana" in the box. With "14" selected the letter leaves
        // "8"; with the cursor behind it, "148". In both cases the transcript takes the new size
        // at once, before the release, and the focus goes to the input line.
        QTest::newRow("letter over the whole size") << "size" << true << int(Qt::Key_X) << "x"
                                                    << "8" << 8 << none << true;
        QTest::newRow("letter after the size") << "size" << false << int(Qt::Key_X) << "x"
                                               << "148" << 148 << none << true;
        QTest::newRow("Cyrillic letter after the size")
            << "size" << false << 0x0444 << QStringLiteral("ф") << "148" << 148 << none << true;
        // The size picked from the list stays until the release.
        QTest::newRow("Home in the size box") << "size" << false << int(Qt::Key_Home) << ""
                                              << "14" << 20 << none << false;
        QTest::newRow("letter in the font box") << "font" << false << int(Qt::Key_X) << "x"
                                                << "Verdan" << 0 << "Verdan" << true;
        QTest::newRow("Home in the font box") << "font" << false << int(Qt::Key_Home) << ""
                                              << "Verdana" << 0 << "Times New Roman" << false;
    }

    // Each release of a key pressed in the box runs its key-up handler once, wherever the
    // press moved the focus; the handler brings back the item remembered at start-up.
    void keyReleaseReachesTheBox()
    {
        QFETCH(QString, boxName);
        QFETCH(bool, selectAll);
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(QString, whilePressed);
        QFETCH(int, sizeWhilePressed);
        QFETCH(QString, faceWhilePressed);
        QFETCH(bool, focusMovedByPress);

        // Remembered at start-up: "14" and "Verdana".
        ShownWindow shown("[settings]\nsize=3\nfont=0\n");
        QVERIFY(shown.ok);
        MainWindow& w = shown.window();
        QComboBox* b = box(shown.panel(), boxName);
        // The hook is found as a child object of the box, so the spy counts the key-up signals of
        // this box only.
        QSignalSpy keyUps(b->findChild<KeyHook*>(), &KeyHook::keyUp);

        // The player picks another item from the list first: the release still brings back
        // the remembered one.
        const int other = boxName == u"size" ? 6 : 2;
        // setCurrentIndex() alone doesn't emit activated(), which Qt keeps for a choice made by
        // the user, so the test emits it to act out a pick from the list. That pick also hands the
        // focus back to the input line.
        b->setCurrentIndex(other);
        Q_EMIT b->activated(other);
        QCOMPARE(ShownWindow::focus(), &w.inputLine());

        // The click lands in the embedded line edit, but the focus widget is the combo box, since
        // the line edit passes its focus on to it.
        QTest::mouseClick(b->lineEdit(), Qt::LeftButton, {}, QPoint(b->lineEdit()->width() - 2, 5));
        QCOMPARE(ShownWindow::focus(), b);
        // Changes the text only. The current item stays 6 or 2, so a later return to 3 or 0 can
        // only come from the key-up handler.
        b->setEditText(boxName == u"size" ? QStringLiteral("14") : QStringLiteral("Verdana"));
        if (selectAll)
            b->lineEdit()->selectAll();
        else
            b->lineEdit()->end(false);

        sendKey(b, QEvent::KeyPress, key, Qt::NoModifier, text);
        QCOMPARE(b->currentText(), whilePressed);
        // Zero marks a font row, where the family is compared instead of the size.
        if (sizeWhilePressed)
            QCOMPARE(textSize(w), sizeWhilePressed);
        else
            QCOMPARE(w.transcript().font().family(), faceWhilePressed);
        // The platform sends a release to whatever has the focus at that moment. After a letter
        // this is the input line, after Home still the box; the key-up must come through in both
        // cases.
        QWidget* releasedIn = ShownWindow::focus();
        QCOMPARE(releasedIn == &w.inputLine(), focusMovedByPress);
        QCOMPARE(keyUps.size(), 0);

        // A held key repeats: the repeats are no release.
        sendKey(releasedIn, QEvent::KeyRelease, key, Qt::NoModifier, text, true);
        QCOMPARE(keyUps.size(), 0);

        sendKey(releasedIn, QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCOMPARE(keyUps.size(), 1);
        // Index, text and transcript font are all checked, since the handler has to restore the
        // three together: after "148", for example, item 3, "14" and 14 points.
        QCOMPARE(b->currentIndex(), boxName == u"size" ? 3 : 0);
        QCOMPARE(b->currentText(), boxName == u"size" ? QStringLiteral("14") : QStringLiteral("Verdana"));
        if (boxName == u"size")
            QCOMPARE(textSize(w), 14);
        else
            QCOMPARE(w.transcript().font().family(), QStringLiteral("Verdana"));
        QCOMPARE(ShownWindow::focus(), &w.inputLine());

        // A key pressed in the input line is not the box's: its release runs nothing.
        sendKey(&w.inputLine(), QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        sendKey(&w.inputLine(), QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCOMPARE(keyUps.size(), 1);
    }

    void tabLeavesTheBox_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<bool>("backwards");
        QTest::newRow("Tab from the size box") << "size" << false;
        QTest::newRow("Shift+Tab from the size box") << "size" << true;
        QTest::newRow("Tab from the font box") << "font" << false;
        QTest::newRow("Shift+Tab from the font box") << "font" << true;
    }

    // Tab and Shift+Tab move on from the boxes: their releases, and the Shift's, belong to
    // the control the player went to.
    void tabLeavesTheBox()
    {
        QFETCH(QString, boxName);
        QFETCH(bool, backwards);
        ShownWindow shown;
        QVERIFY(shown.ok);
        QComboBox* b = box(shown.panel(), boxName);
        QSignalSpy keyUps(b->findChild<KeyHook*>(), &KeyHook::keyUp);
        // Focus is set directly, with the reason Tab would give, so that the test covers only the
        // step out of the box.
        b->setFocus(Qt::TabFocusReason);
        QCOMPARE(ShownWindow::focus(), b);

        // Shift goes down while the box has the focus and comes up in the next control. The box
        // thus sees a press without its release, and that must not count as a key-up.
        if (backwards)
            sendKey(b, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        // Shift+Tab arrives as its own key, Key_Backtab, with the Shift modifier still set.
        const int tab = backwards ? Qt::Key_Backtab : Qt::Key_Tab;
        const Qt::KeyboardModifiers mods = backwards ? Qt::ShiftModifier : Qt::NoModifier;
        sendKey(b, QEvent::KeyPress, tab, mods);
        QWidget* next = ShownWindow::focus();
        const QList<QWidget*> chain = tabChain(shown.window());
        QCOMPARE(next, chain.at(chain.indexOf(b) + (backwards ? -1 : 1)));
        sendKey(next, QEvent::KeyRelease, tab, mods);
        if (backwards)
            sendKey(next, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QCOMPARE(keyUps.size(), 0);
        // The releases must not pull the focus back to the input line, as a key-up in the box
        // would.
        QCOMPARE(ShownWindow::focus(), next);
    }

    void tabReachesEveryControl_data()
    {
        QTest::addColumn<bool>("backwards");
        QTest::newRow("Tab") << false;
        QTest::newRow("Shift+Tab") << true;
    }

    // From the input line, Tab visits the transcript, the toggle and every control of the
    // panel top to bottom, then comes back; Shift+Tab goes the other way. The panel
    // scrolls to show the control that takes the focus.
    void tabReachesEveryControl()
    {
        QFETCH(bool, backwards);
        ShownWindow shown;
        QVERIFY(shown.ok);
        MainWindow& w = shown.window();
        SettingsPanel& p = shown.panel();

        QList<QWidget*> expected = tabChain(w);
        expected.removeFirst();
        if (backwards)
            std::reverse(expected.begin(), expected.end());
        expected << &w.inputLine();

        QStringList visited;
        for (QWidget* control : expected) {
            // Read afresh on each round: every press goes to the control that the previous one
            // reached, so the loop follows the window's real order and not the expected list.
            QWidget* from = ShownWindow::focus();
            if (backwards) {
                sendKey(from, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
                sendKey(from, QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
            } else {
                sendKey(from, QEvent::KeyPress, Qt::Key_Tab);
            }
            QWidget* now = ShownWindow::focus();
            sendKey(now, QEvent::KeyRelease, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                backwards ? Qt::ShiftModifier : Qt::NoModifier);
            if (backwards)
                sendKey(now, QEvent::KeyRelease, Qt::Key_Shift);
            QVERIFY2(ShownWindow::focus() == control,
                qPrintable(QStringLiteral("after %1 the focus is on %2, not %3")
                               .arg(visited.join(u", "), ShownWindow::focus()->accessibleName(),
                                   control->accessibleName())));
            // Collected only for the failure message, which then shows the path taken up to the
            // wrong stop.
            visited << control->accessibleName();
            // The input line, the transcript and other controls outside the scrolled widget don't
            // move with the panel, so only its descendants are checked for being in view.
            if (p.widget()->isAncestorOf(control)) {
                // Mapping to the viewport takes the scroll position into account. The whole
                // rectangle must fit, so a control that is cut off at an edge fails too.
                const QRect shownPart(control->mapTo(p.viewport(), QPoint()), control->size());
                QVERIFY2(p.viewport()->rect().contains(shownPart),
                    qPrintable(QStringLiteral("%1 is out of view").arg(control->accessibleName())));
            }
        }
    }

    // A colour label that Tab has given the focus shows it.
    void focusedColourLabelShowsAMark()
    {
        ShownWindow shown;
        QVERIFY(shown.ok);
        ClickableLabel* label = shown.panel().inputTextColourLabel;
        // Taken while the input line still has the focus. The later picture must differ from it,
        // whatever the mark looks like.
        const QImage plain = label->grab().toImage();
        // Starts one stop before the label, so that the label gets the focus from a real Tab press
        // and not from a setFocus() call.
        shown.panel().sizeBox->setFocus(Qt::TabFocusReason);
        sendKey(shown.panel().sizeBox, QEvent::KeyPress, Qt::Key_Tab);
        QCOMPARE(ShownWindow::focus(), label);
        QVERIFY(label->grab().toImage() != plain);
    }

    void colourLabelActsAsAButton_data()
    {
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("how");
        // Five labels times three ways gives fifteen rows. The number indexes the labels array in
        // the test, so the bound and that array must change together.
        for (int label = 0; label < 5; ++label) {
            for (const char* how : { "Space", "Enter", "accessible press" })
                QTest::addRow("label %d, %s", label, how) << label << QString::fromUtf8(how);
        }
    }

    // The colour labels are announced as buttons; Space, Enter and a screen reader's press
    // open the colour dialog.
    void colourLabelActsAsAButton()
    {
        QFETCH(int, label);
        QFETCH(QString, how);
        ShownWindow shown;
        QVERIFY(shown.ok);
        SettingsPanel& p = shown.panel();
        ClickableLabel* labels[] = { p.inputTextColourLabel, p.inputBackColourLabel, p.outputBackColourLabel,
            p.botColourLabel, p.playerColourLabel };
        ClickableLabel* target = labels[label];

        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(target);
        QVERIFY(access);
        // Role, name, focusable state and press action are what assistive software reads to
        // present the label as a button. The pointers are verified before use, as either may be
        // null for a widget without such support.
        QCOMPARE(access->role(), QAccessible::Button);
        QCOMPARE(access->text(QAccessible::Name), target->text());
        QVERIFY(access->state().focusable);
        QAccessibleActionInterface* actions = access->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

        if (how == u"accessible press") {
            // The press action is called without giving the label the focus first, unlike the key
            // branch.
            actions->doAction(QAccessibleActionInterface::pressAction());
        } else {
            target->setFocus(Qt::TabFocusReason);
            QCOMPARE(ShownWindow::focus(), target);
            QTest::keyClick(target, how == u"Space" ? Qt::Key_Space : Qt::Key_Return);
        }
        // Exactly one: a key click is a press and a release, and the pair may open the dialog only
        // once.
        QCOMPARE(shown.fixture.dialogs.colourRequests.size(), 1);
    }

    // What a screen reader says of the panel by Tab: each colour label its name and its colour,
    // each sound button the slot's chosen sound ("Без звука" while there is none).
    void colourAndSoundAreSpoken()
    {
        ShownWindow shown;
        QVERIFY(shown.ok);
        SettingsPanel& p = shown.panel();
        // Asks the accessibility interface anew on each call, so it gives the text as it stands
        // after the latest change.
        auto description = [](QWidget* widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
        };
        // These are the colours of a start without a settings file: a white input background and a
        // red bot colour.
        QCOMPARE(description(p.inputBackColourLabel), QStringLiteral("красный 255, зелёный 255, синий 255"));
        QCOMPARE(description(p.botColourLabel), QStringLiteral("красный 255, зелёный 0, синий 0"));
        shown.fixture.dialogs.nextColour = 0x804020; // blue 0x80, green 0x40, red 0x20
        // Space opens the dialog, which returns the colour set above. Its bytes run blue, green,
        // red, so 0x20, 0x40 and 0x80 are read out as 32, 64 and 128.
        QTest::keyClick(p.playerColourLabel, Qt::Key_Space);
        QCOMPARE(description(p.playerColourLabel), QStringLiteral("красный 32, зелёный 64, синий 128"));
        for (QWidget* button : { static_cast<QWidget*>(p.soundRows[1].choose),
                 static_cast<QWidget*>(p.soundRows[1].clear), static_cast<QWidget*>(p.soundRows[1].play) })
            QCOMPARE(description(button), QStringLiteral("Без звука"));
        // Slots count from 1 and soundRows from 0, so slot 2 is soundRows[1]. Only the file name
        // without folder and extension is spoken, and row 0 keeps its "no sound" text.
        shown.window().sounds().setPath(2, QStringLiteral("/home/player/Звуки/ding.wav"));
        QCOMPARE(description(p.soundRows[1].choose), QStringLiteral("ding"));
        QCOMPARE(description(p.soundRows[1].play), QStringLiteral("ding"));
        QCOMPARE(description(p.soundRows[0].play), QStringLiteral("Без звука"));
    }

    // panelMoves is a signed change of the scroll bar's value: one notch toward the user adds 20,
    // one away takes 20 off. For the transcript only whether it moves is given, as the size of its
    // step isn't fixed here.
    void wheelMovesOneThing_data()
    {
        QTest::addColumn<bool>("transcriptFocused");
        QTest::addColumn<QString>("under");
        QTest::addColumn<int>("turn");
        QTest::addColumn<int>("panelMoves");
        QTest::addColumn<bool>("transcriptMoves");

        QTest::newRow("input line focused, over the chat, toward the user")
            << false << "transcript" << -120 << 20 << false;
        QTest::newRow("input line focused, over the chat, away from the user")
            << false << "transcript" << 120 << -20 << false;
        QTest::newRow("input line focused, over the panel, toward the user")
            << false << "panel" << -120 << 20 << false;
        QTest::newRow("input line focused, over the size box, toward the user")
            << false << "size box" << -120 << 20 << false;
        QTest::newRow("transcript focused, over the chat") << true << "transcript" << 120 << 0 << true;
        QTest::newRow("transcript focused, over the panel") << true << "panel" << 120 << 0 << true;
    }

    // One turn of the wheel moves one thing: the focused transcript, or the panel that the
    // input line passes the turn to.
    void wheelMovesOneThing()
    {
        QFETCH(bool, transcriptFocused);
        QFETCH(QString, under);
        QFETCH(int, turn);
        QFETCH(int, panelMoves);
        QFETCH(bool, transcriptMoves);
        ShownWindow shown;
        QVERIFY(shown.ok);
        MainWindow& w = shown.window();
        SettingsPanel& p = shown.panel();
        // Enough lines to make the transcript taller than its view; the check of its maximum below
        // confirms it.
        for (int i = 0; i < 60; ++i)
            submit(&w.inputLine(), QStringLiteral("строка %1").arg(i));
        QScrollBar* chat = w.transcript().verticalScrollBar();
        QScrollBar* panel = p.verticalScrollBar();
        QVERIFY(chat->maximum() > 0);
        // setValue() clips to the range, so without this the panel might not start at 40 and the
        // comparison with 40 + panelMoves would mean nothing.
        QVERIFY(panel->maximum() > 40);
        // Both in the middle, so that either could move either way.
        panel->setValue(40);
        chat->setValue(chat->maximum() / 2);
        if (transcriptFocused) {
            QTest::mouseClick(w.transcript().viewport(), Qt::LeftButton, {}, QPoint(20, 20));
            QCOMPARE(ShownWindow::focus(), &w.transcript());
        }
        QWidget* focusBefore = ShownWindow::focus();
        // Read after the click, so that anything the click itself may have scrolled isn't counted
        // as the wheel's doing.
        const int chatBefore = chat->value();

        // Any other name means the size box. The casts give the branches one common pointer type,
        // which the conditional operator needs.
        QWidget* target = under == u"transcript" ? w.transcript().viewport()
            : under == u"panel"                  ? static_cast<QWidget*>(p.appearanceGroup)
                                                 : static_cast<QWidget*>(p.sizeBox);
        turnWheel(target, turn);

        // Both scroll bars are checked in every row, so a turn that moved the right one and also
        // leaked into the other would fail.
        QCOMPARE(panel->value(), 40 + panelMoves);
        QCOMPARE(chat->value() != chatBefore, transcriptMoves);
        // Away from the user is a positive turn and scrolls toward older lines, so the value must
        // fall; a negative turn must raise it.
        if (transcriptMoves)
            QVERIFY(turn > 0 ? chat->value() < chatBefore : chat->value() > chatBefore);
        QCOMPARE(ShownWindow::focus(), focusBefore);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFocus)
#include "tst_focus.moc"
