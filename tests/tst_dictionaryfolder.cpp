/*
 * Drives the real main window to see how the dictionary box, the edit button and the loaded
 * dictionary hang together. Each test prepares files in the fixture's folder, starts the window,
 * acts on the box by key, mouse or code, and then reads the size or the queue. Typing, picking an
 * item and the arrow keys load a dictionary, while changes made by the program do not. Files meant
 * for start-up have to be written before start(), and the tests that send keys or clicks first
 * wait for the window to be shown.
 */
#include "WindowFixture.h"
#include "WindowHelpers.h"
#include "core/dictionary/DictionaryController.h"
#include "ui/chat/InputLine.h"
#include "ui/window/SettingsPanel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Returns the texts of the box in sorted order, so that a test can compare what is listed without
// depending on the order of the folder.
QStringList itemsOf(const QComboBox& box)
{
    QStringList names;
    for (int i = 0; i < box.count(); ++i)
        names.append(box.itemText(i));
    names.sort();
    return names;
}

} // namespace

// What the window shows of the dictionary folder: the dictionary box, loading by
// typing or choosing in it, and the edit button.
class TestDictionaryFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startUpListsTheFolderWithNoItemSelected()
    {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("dic/.hidden"), "x\n");
        fixture.writeFile(QStringLiteral("dic/other"), "1\n2\n");
        QDir(fixture.folder()).mkpath(QStringLiteral("dic/sub"));
        // The settings are written before start(), because the chosen name is taken from them as
        // the window comes up.
        fixture.writeFile(QStringLiteral("Settings.ini"), "[settings]\ndic=other\n");
        MainWindow& window = fixture.start();
        const QComboBox* box = window.settingsPanel().dictionaryBox;
        QCOMPARE(itemsOf(*box), QStringList({ ".hidden", "dict", "other", "sub" }));
        // No item is selected although the edit field shows "other": the name comes from the
        // settings as text. Index and text are therefore checked apart.
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->currentText(), QStringLiteral("other"));
        QCOMPARE(window.dictionary().wordQueue().toList(), QStringList({ "1", "2" }));
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }

    void typingInTheBoxDeletesAndReloads()
    {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("dic/dict2"), "one\ntwo\n");
        fixture.writeFile(QStringLiteral("Settings.ini"), "[settings]\ndic=dict2\n");
        MainWindow& window = fixture.start();
        window.show();
        // Keys and focus depend on a window that is really on the screen, so the test waits until
        // it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QComboBox* box = window.settingsPanel().dictionaryBox;
        QCOMPARE(window.dictionary().dictionarySize(), 2);
        box->setFocus();
        // The cursor goes to the end without selecting, so that the deletion takes the "2" and
        // nothing else.
        box->lineEdit()->end(false);
        // Any typed letter acts as Backspace: "dict2" becomes "dict", which loads.
        typeText(box, QStringLiteral("ж"));
        QCOMPARE(box->currentText(), QStringLiteral("dict"));
        // "dict2" has two entries and "dict" has three, so the size shows which of the two files
        // is loaded.
        QCOMPARE(window.dictionary().dictionarySize(), 3);
        QVERIFY(fixture.dialogs.messages.isEmpty());
        // After the load the focus is back on the input line, so the player can go on typing an
        // answer without a click.
        QCOMPARE(window.focusWidget(), static_cast<QWidget*>(&window.inputLine()));
    }

    void typingOverASelectionEmptiesTheNameAndFails()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QComboBox* box = window.settingsPanel().dictionaryBox;
        box->setFocus();
        // With the whole name selected, the one deletion takes all of it. The letter typed is not
        // inserted either, so the name becomes empty.
        box->lineEdit()->selectAll();
        typeText(box, QStringLiteral("x"));
        QCOMPARE(box->currentText(), QString());
        // The empty name makes the path end at "dic/", which is the folder and cannot be opened as
        // a file. One key leads to one message.
        QCOMPARE(fixture.dialogs.messages.size(), 1);
        QVERIFY2(
            fixture.dialogs.messages[0].startsWith(
                QStringLiteral("Cannot open file \"%1\". ").arg(fixture.folder() + QStringLiteral("dic/"))),
            qPrintable(fixture.dialogs.messages[0]));
        QCOMPARE(window.dictionary().dictionarySize(), 3); // the old dictionary stays
    }

    void pickingAnItemLoadsEvenTheOneShown()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QComboBox* box = window.settingsPanel().dictionaryBox;
        // The file changes after start-up has loaded it, so "changed" can reach the queue only if
        // picking the shown item reads the file again.
        fixture.writeFile(QStringLiteral("dic/dict"), "changed\n");
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        // Setting the current index in the list only marks the row; Return is what picks it, as a
        // user would.
        box->view()->setCurrentIndex(box->model()->index(box->findText(QStringLiteral("dict")), 0));
        QTest::keyClick(box->view(), Qt::Key_Return);
        QCOMPARE(box->currentText(), QStringLiteral("dict"));
        QCOMPARE(window.dictionary().wordQueue().toList(), QStringList { QStringLiteral("changed") });
    }

    void upAndDownKeysLoadTheItemReached()
    {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("dic/other"), "1\n2\n3\n4\n5\n");
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QComboBox* box = window.settingsPanel().dictionaryBox;
        box->setFocus();
        // The position of "dict" is looked up because the listing order is not fixed. With two
        // items, the key is Down when it comes first and Up when it comes second, and both lead to
        // "other".
        const int dict = box->findText(QStringLiteral("dict"));
        box->setCurrentIndex(dict);
        QCOMPARE(window.dictionary().dictionarySize(), 3); // a change by the program loads nothing
        QTest::keyClick(box, dict == 0 ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(box->currentText(), QStringLiteral("other"));
        // The two files differ in length, three entries against five, so the size proves that the
        // key press loaded the item it reached.
        QCOMPARE(window.dictionary().dictionarySize(), 5);
    }

    void programChangesDoNotLoad()
    {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("dic/other"), "1\n2\n");
        MainWindow& window = fixture.start();
        QComboBox* box = window.settingsPanel().dictionaryBox;
        // The edit text and the index are both set by code, as each could reach the loading by a
        // different signal of the box. The size stays at the three entries of "dict", where
        // "other" has two.
        box->setEditText(QStringLiteral("other"));
        box->setCurrentIndex(box->findText(QStringLiteral("other")));
        QCOMPARE(window.dictionary().dictionarySize(), 3);
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }

    void theEditButtonAsksForTheChosenFile()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SettingsPanel& panel = window.settingsPanel();
        QSignalSpy requested(&window.dictionary(), &DictionaryController::editRequested);
        QTest::mouseClick(panel.editButton, Qt::LeftButton);
        // The second click asks for a file that does not exist. The count stays at 1 and no dialog
        // appears, so the button does nothing in that case.
        panel.dictionaryBox->setEditText(QStringLiteral("missing"));
        QTest::mouseClick(panel.editButton, Qt::LeftButton);
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.at(0).at(0).toString(), fixture.folder() + QStringLiteral("dic/dict"));
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }
};

// A full QApplication is needed here, since the tests create widgets, show windows and send them
// input.
QTEST_MAIN(TestDictionaryFolder)
#include "tst_dictionaryfolder.moc"
