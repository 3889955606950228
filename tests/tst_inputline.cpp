/*
 * Sends text and key events to the chat input line and compares the text, caret and selection that
 * come out. One table serves two deletions: WordDelete::apply on a plain string, and
 * Ctrl+Backspace on an InputLine holding the same string. Each test builds its own line, so no
 * state passes from one to the next. Keys go in as QTest clicks, or as hand-made events where
 * auto-repeat, the event's text or a non-Latin key code has to be set.
 */
#include "core/chat/WordDelete.h"
#include "ui/chat/InputLine.h"

#include <QTest>

// The input line's editing aids: Ctrl+A and Ctrl+Backspace, through real key events.
class TestInputLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ctrlBackspace_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("afterWordDelete");
        // In these rows the key takes one character more than the string function, if one is left:
        // "one two" becomes "one " through WordDelete and "one" through the line.
        QTest::addColumn<QString>("after");
        const QString nbsp(QChar(0x00A0));
        QTest::newRow("one two") << "one two"
                                 << "one "
                                 << "one";
        QTest::newRow("one two space") << "one two "
                                       << "one "
                                       << "one";
        QTest::newRow("one,two") << "one,two"
                                 << "one,"
                                 << "one";
        QTest::newRow("one - two") << "one - two"
                                   << "one - "
                                   << "one -";
        QTest::newRow("one -two") << "one -two"
                                  << "one -"
                                  << "one ";
        QTest::newRow("one two, space") << "one two, "
                                        << "one "
                                        << "one";
        QTest::newRow("two trailing spaces") << "one two  "
                                             << "one "
                                             << "one";
        // Both trailing spaces go in one step and the comma stays; the comma is then the extra
        // character that the key takes.
        QTest::newRow("x, two spaces") << "x,  "
                                       << "x,"
                                       << "x";
        // A last word of one letter goes together with the word before it, and so does the b of "a
        // b" below, which ends empty.
        QTest::newRow("one two x") << "one two x"
                                   << "one "
                                   << "one";
        QTest::newRow("one,two.x") << "one,two.x"
                                   << "one"
                                   << "on";
        QTest::newRow("one two..") << "one two.."
                                   << "one "
                                   << "one";
        // The no-break space counts as a blank: both results equal those of the row with a plain
        // space at the end.
        QTest::newRow("no-break space at the end") << "one two" + nbsp << "one "
                                                   << "one";
        QTest::newRow("word") << "word"
                              << ""
                              << "";
        QTest::newRow("one space") << " "
                                   << ""
                                   << "";
        QTest::newRow("a b") << "a b"
                             << ""
                             << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    void ctrlBackspace()
    {
        QFETCH(QString, before);
        QFETCH(QString, afterWordDelete);
        QFETCH(QString, after);
        QCOMPARE(WordDelete::apply(before), afterWordDelete);

        InputLine line;
        line.setText(before);
        line.setCursorPosition(0); // the caret plays no part
        QTest::keyClick(&line, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(line.text(), after);
        // The caret was put at 0 and has to end up behind the last remaining character, ready for
        // typing on.
        QCOMPARE(line.cursorPosition(), int(after.size()));
        QVERIFY(!line.hasSelectedText());
    }

    void heldCtrlBackspaceRepeatsUntilEmpty()
    {
        InputLine line;
        line.setText(QStringLiteral("раз два три четыре"));
        // Three characters in the middle are selected. Deleting the selection would leave the last
        // word in place, so the comparison below tells the two apart.
        line.setSelection(2, 3);
        QTest::keyPress(&line, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(line.text(), QStringLiteral("раз два три"));
        // The last argument marks the event as an auto-repeat, as a held key sends it. sendEvent
        // does not take ownership, so one object on the stack can be sent several times.
        QKeyEvent repeat(
            QEvent::KeyPress, Qt::Key_Backspace, Qt::ControlModifier, QStringLiteral("\b"), true);
        QApplication::sendEvent(&line, &repeat);
        QCOMPARE(line.text(), QStringLiteral("раз два"));
        // Two of these three events take "раз два" to "раз" and then to nothing; the third meets
        // an empty line and must leave it empty.
        QApplication::sendEvent(&line, &repeat);
        QApplication::sendEvent(&line, &repeat);
        QApplication::sendEvent(&line, &repeat);
        QCOMPARE(line.text(), QString());
    }

    void deleteAndBackspaceKeepTheirOwnMeaning()
    {
        InputLine line;
        line.setText(QStringLiteral("abc"));
        line.setCursorPosition(1);
        // Delete carries a control character as its text, which must not be typed into the line.
        // With b gone the caret is still at 1, so the Backspace below removes the a.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
        QApplication::sendEvent(&line, &del);
        QCOMPARE(line.text(), QStringLiteral("ac"));
        QTest::keyClick(&line, Qt::Key_Backspace);
        QCOMPARE(line.text(), QStringLiteral("c"));
    }

    void ctrlASelectsEverything_data()
    {
        // Plain integers, because the Ф rows pass a Unicode code point that has no name in
        // Qt::Key.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+Shift+A") << int(Qt::Key_A) << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Alt+A") << int(Qt::Key_A) << int(Qt::ControlModifier | Qt::AltModifier);
        // The same key on a Russian layout, where it is Ф.
        QTest::newRow("Ctrl+Ф") << 0x0424 << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+Shift+Ф") << 0x0424 << int(Qt::ControlModifier | Qt::ShiftModifier);
    }

    void ctrlASelectsEverything()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        InputLine line;
        line.setText(QStringLiteral("слово и ещё"));
        // With the caret inside the text, a selection made from the caret to one end would miss
        // part of it.
        line.setCursorPosition(3);
        // The event's text is the control character 0x01 that Ctrl+A produces. The last comparison
        // shows that it is not inserted.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(QChar(0x01)));
        QApplication::sendEvent(&line, &press);
        QCOMPARE(line.selectedText(), QStringLiteral("слово и ещё"));
        QCOMPARE(line.text(), QStringLiteral("слово и ещё"));
    }

    void aWithoutCtrlTypesTheLetter()
    {
        InputLine line;
        QTest::keyClick(&line, Qt::Key_A);
        QCOMPARE(line.text(), QStringLiteral("a"));
    }
};

// An InputLine is a widget and needs the QApplication that this macro creates.
QTEST_MAIN(TestInputLine)
#include "tst_inputline.moc"
