/*
 * Checks the character-by-character conversion between the two layouts in both directions, then
 * the messages built from it while an answer is being typed. Qt Test runs each `_data` slot before
 * the slot of the same name and calls that slot once per row, so a new case is usually just a new
 * row. Expected messages are compared whole, so a change to their wording, arrow or capitals fails
 * here. The rows for «ё» go through a separate call that gets only the open word, not a list of
 * targets.
 */
#include "core/game/GameController.h"
#include "core/text/KeyboardLayout.h"

#include <QTest>

// The map between the US and the Russian keyboard layouts, shifted keys and the
// punctuation keys included, and the hint it gives for a text typed on the wrong one.
class TestKeyboardLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysMapBothWays_data()
    {
        // Both strings of a row have the same length and pair up by position: the character at
        // index i of one is the same key press as index i of the other.
        QTest::addColumn<QString>("latin");
        QTest::addColumn<QString>("russian");
        QTest::newRow("letter row 1") << "qwertyuiop[]"
                                      << "йцукенгшщзхъ";
        QTest::newRow("letter row 2") << "asdfghjkl;'"
                                      << "фывапролджэ";
        QTest::newRow("letter row 3") << "zxcvbnm,./"
                                      << "ячсмитьбю.";
        QTest::newRow("grave") << "`~"
                               << "ёЁ";
        // The slash key differs by shift: "/" is "." on the Russian side, while "?" is ",".
        QTest::newRow("shifted letters") << "QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>?"
                                         << "ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ,";
        // Only some shifted digits move: "@" gives a double quote, "#" gives "№", "$" gives ";",
        // "^" gives ":" and "&" gives "?", while "!", "%" and "*" stay.
        QTest::newRow("shifted digits") << "!@#$%^&*()_+"
                                        << "!\"№;%:?*()_+";
        QTest::newRow("same on both") << "0123456789-= "
                                      << "0123456789-= ";
        // The backslash stays as it is, but the bar becomes "/", which is why "/" on the Russian
        // side does not lead back to the US "/" key.
        QTest::newRow("backslash and bar") << "\\|"
                                           << "\\/";
        QTest::newRow("a word") << "ghbdtn"
                                << "привет";
        QTest::newRow("the start command") << "!gjt[fkb"
                                           << "!поехали";
    }

    void keysMapBothWays()
    {
        QFETCH(QString, latin);
        QFETCH(QString, russian);
        QCOMPARE(KeyboardLayout::toRussian(latin), russian);
        QCOMPARE(KeyboardLayout::toLatin(russian), latin);
    }

    // Every key of one layout gives, read on the other, a character of that other layout.
    void everyKeyLandsOnTheOtherLayout()
    {
        // Space to "~" is the whole printable ASCII range. The round trip at the end of the loop
        // also proves that no two of these characters share a Russian one, since the way back
        // could then return only one of them.
        for (char16_t c = u' '; c <= u'~'; ++c) {
            QVERIFY(KeyboardLayout::isOnUsLayout(QChar(c)));
            const QChar russian = KeyboardLayout::toRussian(QString(QChar(c))).at(0);
            QVERIFY2(KeyboardLayout::isOnRussianLayout(russian), qPrintable(QString(QChar(c))));
            QCOMPARE(KeyboardLayout::toLatin(QString(russian)).at(0), QChar(c));
        }
        for (const QChar c : QStringView(u"ёЁ№йЯ"))
            QVERIFY(KeyboardLayout::isOnRussianLayout(c) && !KeyboardLayout::isOnUsLayout(c));
        // Characters on neither layout, the tab included, as it lies below the space where the
        // range above begins.
        for (const QChar c : QStringView(u"é—«\t"))
            QVERIFY(!KeyboardLayout::isOnRussianLayout(c) && !KeyboardLayout::isOnUsLayout(c));
    }

    void hintForTheOpenWordOrACommand_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("word"); // the open question's; empty: none open
        QTest::addColumn<QString>("message"); // empty: no hint
        const QString latinOn = QStringLiteral("Похоже, включена латинская раскладка: ");
        QTest::newRow("Latin spelling the word") << "ghbdtn"
                                                 << "привет" << latinOn + "ghbdtn → ПРИВЕТ";
        QTest::newRow("its beginning") << "ghb"
                                       << "привет" << latinOn + "ghb → ПРИ";
        // Case does not matter for the match. The message repeats the text as typed and shows the
        // converted side in capitals.
        QTest::newRow("capitals") << "GHB"
                                  << "привет" << latinOn + "GHB → ПРИ";
        QTest::newRow("leading blanks") << "  ghb"
                                        << "привет" << latinOn + "ghb → ПРИ";
        QTest::newRow("the punctuation keys") << "[kt,"
                                              << "хлеб" << latinOn + "[kt, → ХЛЕБ";
        QTest::newRow("ё on the grave key") << "`;"
                                            << "ёж" << latinOn + "`; → ЁЖ";
        QTest::newRow("a command") << "!gjt[fkb" << QString() << latinOn + "!gjt[fkb → !ПОЕХАЛИ";
        // An open word does not shut out the commands: "!gfep" reads "!пауз", which does not begin
        // «привет» but still gets its hint.
        QTest::newRow("a command with a word open") << "!gfep"
                                                    << "привет" << latinOn + "!gfep → !ПАУЗ";
        // The text converts to «привет», a real word, but the hint depends on the open word
        // «пока», which it does not begin.
        QTest::newRow("Latin spelling another word") << "ghbdtn"
                                                     << "пока" << QString();
        QTest::newRow("Latin with no word open") << "ghbdtn" << QString() << QString();
        QTest::newRow("mixed, spelling it") << "ghbвет"
                                            << "привет" << latinOn + "ghbвет → ПРИВЕТ";
        // Converts to «приват», one letter off «привет», so there is no hint, though the first
        // four letters fit.
        QTest::newRow("mixed, not spelling it") << "ghbвfn"
                                                << "привет" << QString();
        QTest::newRow("Cyrillic, right") << "при"
                                         << "привет" << QString();
        // The typed text is Latin and already begins the open word as it stands, so it is not
        // converted to «при».
        QTest::newRow("Cyrillic, wrong") << "ghb"
                                         << "ghbdtn" << QString();
        // An empty text begins every word, so it must be ruled out separately; the same goes for
        // blanks once trimmed.
        QTest::newRow("empty") << ""
                               << "привет" << QString();
        QTest::newRow("blanks") << "   "
                                << "привет" << QString();
        // "!" is the same on both layouts, so converting it changes nothing and there is no wrong
        // layout to report.
        QTest::newRow("only the shared keys") << "!"
                                              << "привет" << QString();
        QTest::newRow("reverse: Russian layout, Latin word")
            << "руддщ"
            << "hello"
            << "Похоже, включена русская раскладка: руддщ → HELLO";
        QTest::newRow("reverse, another word") << "руддщ"
                                               << "world" << QString();
        QTest::newRow("Latin word typed right") << "hel"
                                                << "hello" << QString();
        QTest::newRow("a word with a period") << "n/"
                                              << "т.е." << latinOn + "n/ → Т.";
        QTest::newRow("a trailing blank") << "ghbdtn "
                                          << "привет" << latinOn + "ghbdtn → ПРИВЕТ";
        // "?" on the Russian layout is the key that gives "&" on the US one.
        QTest::newRow("the help line on Latin keys") << "&" << QString() << latinOn + "& → ?";
        // "," exists on both layouts and could be read either way: as a US key it gives «б», as a
        // Russian one "?". The reading that fits a target decides the direction.
        QTest::newRow("the help line on Russian keys")
            << "," << QString() << "Похоже, включена русская раскладка: , → ?";
        QTest::newRow("the help line typed right") << "?" << QString() << QString();
    }

    // Declared here so that moc lists them as test slots; the bodies follow the class.
    void letterYo_data();
    void letterYo();

    void hintForTheOpenWordOrACommand()
    {
        QFETCH(QString, typed);
        QFETCH(QString, word);
        QFETCH(QString, message);
        // The same targets for every row: the commands and "?", with the open word put in front
        // when there is one.
        QStringList targets = GameController::commands();
        targets.append(QStringLiteral("?"));
        if (!word.isEmpty())
            targets.prepend(word);
        const std::optional<KeyboardLayout::Hint> hint = KeyboardLayout::hint(typed, targets);
        // Presence is compared first, and a failed QCOMPARE leaves the function, so a missing hint
        // cannot slip past the condition below.
        QCOMPARE(hint.has_value(), !message.isEmpty());
        if (hint)
            QCOMPARE(hint->message(), message);
    }
};

// Judging is exact: «е» for «ё» is wrong. The note says so before Enter.
void TestKeyboardLayout::letterYo_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("message"); // empty: no note
    const QString note = QStringLiteral("В этом слове «ё», а не «е»: ");
    QTest::newRow("the whole word") << "еж"
                                    << "ёж" << note + "еж → ЁЖ";
    QTest::newRow("its beginning") << "ел"
                                   << "ёлка" << note + "ел → ЁЛ";
    // The trailing blank is dropped from the message, and capitals match the lower-case word.
    QTest::newRow("inside, in capitals") << "ВСЕ "
                                         << "всё" << note + "ВСЕ → ВСЁ";
    QTest::newRow("typed right") << "ёж"
                                 << "ёж" << QString();
    QTest::newRow("the word has «е» there") << "все"
                                            << "все" << QString();
    // «е» stands for «ё» here, but «з» is also wrong for «ж», so changing the one letter would not
    // make the text fit.
    QTest::newRow("another letter wrong too") << "ез"
                                              << "ёж" << QString();
    // The first two letters would fit «ёж» after the change, but the third has nothing to match.
    QTest::newRow("longer than the word") << "ежи"
                                          << "ёж" << QString();
    QTest::newRow("empty") << ""
                           << "ёж" << QString();
}

void TestKeyboardLayout::letterYo()
{
    QFETCH(QString, typed);
    QFETCH(QString, word);
    QFETCH(QString, message);
    const auto hint = KeyboardLayout::letterYoHint(typed, word);
    QCOMPARE(hint.has_value(), !message.isEmpty());
    if (hint)
        QCOMPARE(hint->message(), message);
}

// Runs on a QCoreApplication, without a GUI. The class is defined in a .cpp, so its moc output has
// to be included after it.
QTEST_GUILESS_MAIN(TestKeyboardLayout)
#include "tst_keyboardlayout.moc"
