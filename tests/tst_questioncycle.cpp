/*
 * Plays the game through GameFixture with no real waiting: submit() enters a chat line, fire()
 * makes one of the two timer engines expire, and the chat lines, timer states and session are
 * compared afterwards. In the normal flow the start command arms the delay timer, its expiry opens
 * a question and arms the answer time-out, and a time-out replaces the question with the next.
 * Scripted random answers are used up in the order of the draws, so they have to be set before the
 * step that draws. The remaining tests check the delay formula and the key rules of the timing
 * fields on their own.
 */
#include "GameFixture.h"
#include "core/game/TimingFields.h"

#include <QTest>

namespace {
// Both rules of a block are this one string of 90 characters. The word line is indented by 30, so
// the word starts 10 dashes into the rule.
const QString Ruler = QString(20, u' ') + QString(70, u'-');

// The exact chat lines one question must add: eight, or nine with the blank line in front. n is
// the index the random draw gave, counted from 0; m is the number of entries in the dictionary,
// which stays the same while the queue empties. The block ends in a blank line, so a block that
// follows it directly is expected with blankBefore false.
QStringList block(int n, int m, const QString& word, bool blankBefore)
{
    QStringList lines;
    if (blankBefore)
        lines.append(QString());
    // The letter count comes from the word itself, so an entry with an empty word is announced
    // with 0 letters and still gets its word line, which is then just the 30 blanks.
    lines << QStringLiteral(" <Lexiquester> Слово № %1 из %2.     (Букв: %3)").arg(n).arg(m).arg(word.size())
          << QString() << Ruler << QString() << QString(30, u' ') + word << QString() << Ruler << QString();
    return lines;
}

// Keys typed into the time-out field, as it takes them: the correction runs as each
// key goes down, before the key's character is filtered and typed.
void typeIntoTimeout(FakeTextField& field, Dialogs& dialogs, const QString& keys)
{
    for (QChar c : keys) {
        // Outside the character test on purpose: a key that is filtered out, such as a letter,
        // still runs the correction.
        TimingFields::correctTimeout(field, dialogs);
        if (TimingFields::timeoutCharacterPasses(c))
            field.value += c;
    }
}
} // namespace

// The question cycle: questions posted by the timers, time-outs and the timing fields.
class TestQuestionCycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Walks one full pass over three entries and into the refill. The asterisk parts a word from
    // its explanation, and either side may be missing: the second entry has no explanation, the
    // third has no word and gives a question with an empty one.
    void aQuestionBlockAndItsHeaders()
    {
        GameFixture fixture(QByteArray("КОТ*cat\nпёс\n*note\n"));
        fixture.loadDictionary();
        fixture.submit(QStringLiteral("!поехали"));
        GameController& game = fixture.game;
        fixture.chat.setBotColour(0x00FF00);

        // The start command has drawn its delay already, so these three go to the picks: 2 of 3
        // takes *note, 0 of the remaining 2 takes КОТ, 0 of the last 1 takes пёс.
        fixture.random.answers = { 2, 0, 0 };
        qsizetype before = fixture.view.lines.size();
        fixture.questionDelay().fire();
        // A blank line is expected in front here because the start command left text as the last
        // chat line.
        QCOMPARE(fixture.view.bodies().mid(before), block(2, 3, QString(), true));
        QCOMPARE(game.session().currentWord, QString());
        QCOMPARE(game.session().explanation, QStringLiteral("note"));

        before = fixture.view.lines.size();
        fixture.answerTimeout().fire();
        // The draw was 0 among the two entries left, so the header says 0, yet it still gives 3 as
        // the total. The block before ended in a blank line, so no second one is added.
        QCOMPARE(fixture.view.bodies().mid(before), block(0, 3, QStringLiteral("КОТ"), false));
        QCOMPARE(game.session().explanation, QStringLiteral("cat"));

        // The last entry of a pass: the refill comes before its block, spaced.
        before = fixture.view.lines.size();
        fixture.answerTimeout().fire();
        QStringList expected { QStringLiteral(" <Lexiquester> Словарь перезагружен!"), QString() };
        expected += block(0, 3, QStringLiteral("пёс"), false);
        QCOMPARE(fixture.view.bodies().mid(before), expected);
        // пёс has no explanation, so the one from the question before must be gone and not linger.
        QCOMPARE(game.session().explanation, QString());
        // The refill ran as soon as the last entry was taken, so the queue is full again while пёс
        // is still being asked.
        QCOMPARE(fixture.dictionary.wordQueue().count(), 3);
        // The ranges record the order of the draws: 3000 for the delay at the start command, then
        // 3, 2 and 1 as the queue shrinks. Neither the refill nor a time-out adds a draw of its
        // own.
        QCOMPARE(fixture.random.ranges, std::vector<quint32>({ 3000, 3, 2, 1 }));

        // The header's time, name and colour are those of every bot line; the rest is plain.
        const qsizetype header = before + 2;
        const ChatLine& line = fixture.view.lines.at(header);
        QCOMPARE(line.text.left(10), QStringLiteral("[12:34:56]"));
        QVERIFY(line.hasHeader());
        QCOMPARE(line.nameColour, 0x00FF00);
        for (qsizetype i = header + 1; i < fixture.view.lines.size(); ++i)
            QVERIFY2(!fixture.view.lines.at(i).hasHeader(), qPrintable(fixture.view.lines.at(i).text));
        QVERIFY(fixture.view.followEnds > 0);
    }

    // Lower-casing touches the word line alone: the header keeps its capital and its count of 3.
    // An answer in small letters has to match although the entry is stored as КОТ.
    void capitalsOffLowerCasesTheWordLine()
    {
        GameFixture fixture(QByteArray("КОТ\n"));
        fixture.loadDictionary();
        fixture.capitals.checked = false;
        fixture.ask();
        const QStringList lines = fixture.view.bodies();
        QVERIFY(lines.contains(QString(30, u' ') + QStringLiteral("кот")));
        QVERIFY(lines.contains(QStringLiteral(" <Lexiquester> Слово № 0 из 1.     (Букв: 3)")));
        fixture.submit(QStringLiteral("кот"));
        QCOMPARE(fixture.game.session().streak, 1);
    }

    void blankLineBeforeTheHeaderOnlyAfterANonBlankLine()
    {
        GameFixture fixture;
        fixture.loadDictionary();
        fixture.submit(QStringLiteral("!поехали"));
        // The reply to this command leaves a blank line last, so the next header stands directly
        // at index before.
        fixture.submit(QStringLiteral("!что"));
        qsizetype before = fixture.view.lines.size();
        fixture.questionDelay().fire();
        QVERIFY(fixture.view.bodies().at(before).startsWith(QStringLiteral(" <Lexiquester> Слово № ")));
        // A wrong guess leaves text as the last line, so the next block is set off from it: the
        // blank line is at before and the header at before + 1.
        fixture.submit(QStringLiteral("мимо"));
        before = fixture.view.lines.size();
        fixture.answerTimeout().fire();
        QCOMPARE(fixture.view.bodies().at(before), QString());
        QVERIFY(fixture.view.bodies().at(before + 1).startsWith(QStringLiteral(" <Lexiquester> Слово № ")));
    }

    void timeOutsFollowEveryTSeconds()
    {
        GameFixture fixture;
        fixture.loadDictionary();
        GameController& game = fixture.game;
        fixture.submit(QStringLiteral("!поехали"));
        // Set by hand to a value other than 0, so that a time-out which reset the streak would
        // show below.
        game.session().streak = 2;
        fixture.questionDelay().fire();
        // Opening the question hands over from one timer to the other: the delay is disarmed and
        // the time-out armed, with the 20 seconds of the field turned into 20000 ms.
        QVERIFY(!game.questionDelayTimer().isArmed());
        QVERIFY(!fixture.questionDelay().running);
        QVERIFY(game.answerTimeoutTimer().isArmed());
        QCOMPARE(game.answerTimeoutTimer().interval(), 20000u);
        QCOMPARE(fixture.answerTimeout().interval, 20000);
        // A drawn entry leaves the queue, so the next question brings a different one as long as
        // no refill comes between.
        const QString first = game.session().currentWord;
        const qsizetype before = fixture.view.lines.size();
        fixture.answerTimeout().fire(); // silent: no comment, no change of streak or points
        QVERIFY(game.answerTimeoutTimer().isArmed());
        QVERIFY(fixture.answerTimeout().running);
        QCOMPARE(game.session().streak, 2);
        QCOMPARE(game.session().totalPoints, 0);
        QVERIFY(fixture.sound.played.isEmpty());
        QVERIFY(game.session().currentWord != first); // replaced without a word about it
        QVERIFY(fixture.view.bodies().at(before).startsWith(QStringLiteral(" <Lexiquester> Слово № ")));
    }

    // The field is read when a question opens, not when it is edited. Typing 9 during a question
    // leaves its 20000 ms in force, and the question after it gets 9000.
    void aChangedTimeoutAppliesAtTheNextQuestion()
    {
        GameFixture fixture;
        fixture.loadDictionary();
        GameController& game = fixture.game;
        fixture.ask();
        const int starts = fixture.answerTimeout().starts;
        fixture.timeout.value = QStringLiteral("9");
        QCOMPARE(game.answerTimeoutTimer().interval(), 20000u); // the running count is kept
        fixture.answerTimeout().fire();
        QCOMPARE(game.answerTimeoutTimer().interval(), 9000u);
        QCOMPARE(fixture.answerTimeout().interval, 9000);
        QVERIFY(fixture.answerTimeout().starts > starts); // the new length counts from the question
    }

    // The text 00 reads as the number 0. Armed and running then differ: the timer counts as armed,
    // but its engine stands still, so no time-out ever ends the question.
    void zeroTimeoutNeverRunsOut()
    {
        GameFixture fixture;
        fixture.loadDictionary();
        fixture.timeout.value = QStringLiteral("00");
        fixture.ask();
        QVERIFY(fixture.game.answerTimeoutTimer().isArmed());
        QCOMPARE(fixture.game.answerTimeoutTimer().interval(), 0u);
        QVERIFY(!fixture.answerTimeout().running);
    }

    // The delay in milliseconds is from * 1000 plus a draw below (to - 1) * 1000. The second field
    // is therefore no upper bound: 5 and 2 give 5000 plus at most 999. With 1 in it the range is 0
    // and the delay is exact.
    void delayFormula_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // The u suffixes in the rows belong to these quint32 columns: Qt Test checks the type of
        // each value against its column and would stop at a plain int.
        QTest::addColumn<quint32>("draw");
        QTest::addColumn<quint32>("range");
        QTest::addColumn<quint32>("interval");
        QTest::newRow("defaults, lowest") << "1"
                                          << "4" << 0u << 3000u << 1000u;
        // A draw stays below its range, so 2999 is the most that 3000 can give and the delay ends
        // one millisecond short of 4 seconds.
        QTest::newRow("defaults, highest") << "1"
                                           << "4" << 2999u << 3000u << 3999u;
        QTest::newRow("5 and 2") << "5"
                                 << "2" << 999u << 1000u << 5999u;
        QTest::newRow("to 1 is exact") << "3"
                                       << "1" << 0u << 0u << 3000u;
        QTest::newRow("from 0 to 1 never expires") << "0"
                                                   << "1" << 0u << 0u << 0u;
    }

    void delayFormula()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(quint32, draw);
        QFETCH(quint32, range);
        QFETCH(quint32, interval);
        GameFixture fixture;
        fixture.delayFrom.value = from;
        fixture.delayTo.value = to;
        fixture.random.answers = { draw };
        // Needs neither a dictionary nor a start command, since the delay depends on the two
        // fields and the random source alone. Nothing has been drawn before this call, which is
        // why empty ranges below prove that it drew nothing.
        fixture.game.scheduleNextQuestion();
        QCOMPARE(fixture.game.questionDelayTimer().interval(), interval);
        QVERIFY(fixture.game.questionDelayTimer().isArmed());
        // In the last row the interval is 0: the timer is armed, but its engine is not started.
        QCOMPARE(fixture.questionDelay().running, interval > 0);
        if (range > 0)
            QCOMPARE(fixture.random.ranges.back(), range);
        else
            QVERIFY(fixture.random.ranges.empty()); // no draw at all
    }

    // After a pause between two questions both timers are armed at once: resuming arms the
    // time-out too, although there is nothing to answer yet.
    void resumeWithNoQuestionOpenRunsBothTimers()
    {
        GameFixture fixture;
        fixture.loadDictionary();
        GameController& game = fixture.game;
        // With 1 in the first delay field this makes 1000 + 2000, the 3000 ms that must still be
        // set after the pause.
        fixture.random.answers = { 2000 };
        fixture.submit(QStringLiteral("!поехали"));
        fixture.submit(QStringLiteral("!пауза"));
        fixture.submit(QStringLiteral("!продолжим"));
        QVERIFY(game.questionDelayTimer().isArmed());
        QCOMPARE(game.questionDelayTimer().interval(), 3000u);
        QVERIFY(game.answerTimeoutTimer().isArmed());
        // The delay expires first: the time-out already counting is not restarted.
        const int starts = fixture.answerTimeout().starts;
        // Opening the question sets the time-out to the interval it has and arms it again.
        // GameTimer restarts its count for neither, so the new question only gets what is left of
        // the running count.
        fixture.questionDelay().fire();
        QVERIFY(!game.questionDelayTimer().isArmed());
        QVERIFY(game.answerTimeoutTimer().isArmed());
        QCOMPARE(fixture.answerTimeout().starts, starts);
        QVERIFY(game.session().hasOpenQuestion());
    }

    // Loading an empty file gives one message and an empty queue. An expiry then adds no chat line
    // and leaves the delay armed, so the game goes on by itself once a dictionary with words is
    // loaded, without a new start command.
    void anEmptyQueueAsksNothingUntilADictionaryIsLoaded()
    {
        GameFixture fixture(QByteArray(""));
        fixture.loadDictionary();
        QCOMPARE(fixture.dialogs.messages, QStringList { QStringLiteral("Словарь пустой") });
        fixture.submit(QStringLiteral("!поехали"));
        const qsizetype before = fixture.view.lines.size();
        fixture.questionDelay().fire();
        QCOMPARE(fixture.view.lines.size(), before);
        QVERIFY(fixture.game.questionDelayTimer().isArmed()); // it expires again later
        // A dictionary is looked up under dic/ by the bare name in the field, here words.
        fixture.writeFile(QStringLiteral("dic/words"), "слово\n");
        fixture.dictionaryName.value = QStringLiteral("words");
        fixture.loadDictionary();
        fixture.questionDelay().fire();
        QCOMPARE(fixture.game.session().currentWord, QStringLiteral("слово"));
    }

    // With a single entry the first draw empties the queue, so this same expiry has to refill from
    // a file that is gone. The order shows in what remains: the word is already current and the
    // refill line already written when opening the file fails, and the block that would follow is
    // missing.
    void aRefillThatCannotOpenItsFile()
    {
        GameFixture fixture(QByteArray("один\n"));
        fixture.loadDictionary();
        fixture.submit(QStringLiteral("!поехали"));
        QFile::remove(fixture.filePath(QStringLiteral("dic/dict")));
        fixture.questionDelay().fire();
        QCOMPARE(fixture.game.session().currentWord, QStringLiteral("один"));
        // The refill's line stands, its failure ends the question silently before the block.
        QCOMPARE(fixture.view.bodies().mid(fixture.view.lines.size() - 2),
            QStringList({ QStringLiteral(" <Lexiquester> Словарь перезагружен!"), QString() }));
        QVERIFY(fixture.dictionary.wordQueue().isEmpty());
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }

    // The time-out field is used late, after the question is open and the delay is disarmed. An
    // empty text is no number, so the time-out is never armed: the question stays open and no
    // timer is left to replace it. The failure shows no message.
    void aTimeoutFieldWithNoNumberLeavesTheQuestionUntimed()
    {
        GameFixture fixture;
        fixture.loadDictionary();
        fixture.submit(QStringLiteral("!поехали"));
        fixture.timeout.value = QString();
        fixture.questionDelay().fire();
        QVERIFY(fixture.game.session().hasOpenQuestion());
        QVERIFY(!fixture.game.questionDelayTimer().isArmed());
        QVERIFY(!fixture.game.answerTimeoutTimer().isArmed());
        QVERIFY(!fixture.answerTimeout().running);
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }

    // Unlike the time-out field these fields refuse 0, so 10 comes through as 1. Backspace has to
    // pass because it reaches the filter as the character \b.
    void delayFieldCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("passed");
        QTest::newRow("digits 1 to 9 and Backspace pass") << "10a9ж-5\b"
                                                          << "195\b";
        QTest::newRow("every digit but 0") << "0123456789"
                                           << "123456789";
    }

    void delayFieldCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, passed);
        QString result;
        for (QChar c : typed)
            if (TimingFields::delayCharacterPasses(c))
                result += c;
        QCOMPARE(result, passed);
    }

    void timeoutFieldKeys_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        const QStringList warning { QStringLiteral("Интервал не должен превышать 59 секунд") };
        QTest::newRow("digit appended") << "2"
                                        << "5"
                                        << "25" << none;
        QTest::newRow("0 passes in the time-out") << "2"
                                                  << "0"
                                                  << "20" << none;
        QTest::newRow("letters do nothing") << "25"
                                            << "xж"
                                            << "25" << none;
        // The correction replaces the exact text 0, and the 7 is then appended to the 2. The text
        // 00 in the last row has the same value but is left alone.
        QTest::newRow("0 becomes 2 first") << "0"
                                           << "7"
                                           << "27" << none;
        QTest::newRow("empty becomes 2 first") << ""
                                               << "3"
                                               << "23" << none;
        // When the key 0 goes down the field still holds 6, which is within the limit, so there is
        // nothing to correct yet.
        QTest::newRow("6 then 0 is 60, unchecked") << "6"
                                                   << "0"
                                                   << "60" << none;
        // The correction finds 60, warns and puts 59 in its place; the typed 1 is then appended as
        // usual, which gives 591.
        QTest::newRow("60 is refused at the next key") << "60"
                                                       << "1"
                                                       << "591" << warning;
        // The limit itself is allowed: 59 is the largest number that is neither changed nor warned
        // about.
        QTest::newRow("59 stays") << "59"
                                  << "x"
                                  << "59" << none;
        QTest::newRow("00 stays") << "00"
                                  << "x"
                                  << "00" << none;
    }

    void timeoutFieldKeys()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(QStringList, messages);
        FakeTextField field(before);
        FakeDialogs dialogs;
        typeIntoTimeout(field, dialogs, typed);
        QCOMPARE(field.value, after);
        QCOMPARE(dialogs.messages, messages);
    }

    // Any key, a character or not, runs the correction; a text that is no number fails.
    void theTimeoutCorrectionWithoutACharacter()
    {
        FakeTextField field(QStringLiteral("0"));
        FakeDialogs dialogs;
        runHandler(dialogs, [&] { TimingFields::correctTimeout(field, dialogs); });
        QCOMPARE(field.value, QStringLiteral("2"));
        // A text that does not parse stays in the field, and the message is the one
        // WholeNumber::convert() fails with. Here the failure reaches the player, while the same
        // kind of failure in a timer expiry stays silent.
        field.value = QStringLiteral("x");
        runHandler(dialogs, [&] { TimingFields::correctTimeout(field, dialogs); });
        QCOMPARE(dialogs.messages, QStringList { QStringLiteral("'x' is not a valid integer value") });
        QCOMPARE(field.value, QStringLiteral("x"));
    }

    void aQuestionCanBeAskedWhileTheWarningIsOpen()
    {
        GameFixture fixture;
        fixture.loadDictionary();
        fixture.submit(QStringLiteral("!поехали"));
        fixture.timeout.value = QStringLiteral("75");
        // The box keeps the event loop running: a timer expiry asks with the uncorrected text.
        fixture.dialogs.onMessage = [&](const QString&) { fixture.questionDelay().fire(); };
        typeIntoTimeout(fixture.timeout, fixture.dialogs, QStringLiteral("1"));
        QVERIFY(fixture.game.session().hasOpenQuestion());
        // The warning is shown before 59 is written, so the question asked meanwhile read 75 and
        // keeps its 75000 ms. Only after the box closes does the field become 59, and then 591
        // with the typed key.
        QCOMPARE(fixture.game.answerTimeoutTimer().interval(), 75000u);
        QCOMPARE(fixture.timeout.value, QStringLiteral("591"));
    }
};

// A core application is enough, as the tests show no window. The moc include has to follow the
// class, because the generated code needs its definition and no header declares it.
QTEST_GUILESS_MAIN(TestQuestionCycle)
#include "tst_questioncycle.moc"
