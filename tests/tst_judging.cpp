/*
 * Plays whole rounds through a GameController inside a GameFixture and checks what each submitted
 * line does to the transcript, points, streak, records, sounds and timers. The usual path is to
 * load a dictionary, ask, advance the fixture's clock by the answer's time, submit a line, then
 * compare. The clock moves only when a test advances it and the delays are fired by hand, so times
 * are exact and nothing waits. Presets such as records come before the submit, because judging
 * reads them there. Each test that plays builds its own fixture, so no score or record passes from
 * one to another.
 */
#include "GameFixture.h"
#include "core/game/SecondsText.h"

#include <QTest>

// Judging answers: timing, points, streaks, speed records and their listing.
class TestJudging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Hundredths are cut off, not rounded: 9999 ms reads 9.99 rather than 10.00, and 45 ms reads
    // 0.04. The fraction keeps two digits even at zero, and seconds are not turned into minutes,
    // so 65300 ms is 65.30.
    void secondsText_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("3070") << qint64(3070) << "3.07";
        QTest::newRow("9999") << qint64(9999) << "9.99";
        QTest::newRow("450") << qint64(450) << "0.45";
        QTest::newRow("45") << qint64(45) << "0.04";
        QTest::newRow("0") << qint64(0) << "0.00";
        QTest::newRow("65300") << qint64(65300) << "65.30";
        QTest::newRow("199999") << qint64(199999) << "199.99";
    }

    void secondsText()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(SecondsText::format(ms), text);
    }

    // The full verdict in its order: record line, blank line, time, explanation, points. The
    // record table starts empty, so 3070 ms is a record for 5 letters; the points are the word's
    // length plus the new streak, 5 + 1 = 6.
    void aCorrectAnswerWithARecordAndAnExplanation()
    {
        GameFixture fixture(QByteArray("кошка*cat\n"));
        fixture.sounds.setPath(1, QStringLiteral("/s/correct.wav"));
        fixture.sounds.setPath(3, QStringLiteral("/s/record.wav"));
        fixture.loadDictionary();
        fixture.ask();
        fixture.clock.advance(3070);
        // Lines are only appended, so the count taken here lets mid(before) pick out what the next
        // submit wrote.
        const qsizetype before = fixture.view.lines.size();
        // Spaces around the answer and its letter case must not matter. A correct answer is not
        // echoed as a player line, unlike a wrong one.
        fixture.submit(QStringLiteral("  КоШкА "));
        QCOMPARE(fixture.view.bodies().mid(before),
            QStringList({ bot("Установлен новый рекорд скорости для слова из 5 букв!"), QString(),
                bot("3.07 секунды - от вас получен верный ответ"), bot("Перевод (пояснение): cat"),
                bot("Общие очки: 6;  Очки за сеанс: 6;  Цепочка: 1") }));
        // The correct-answer cue comes before the record cue, although the record line is written
        // above the verdict.
        QCOMPARE(fixture.sound.played, QStringList({ "/s/correct.wav", "/s/record.wav" }));
        GameController& game = fixture.game;
        QCOMPARE(game.records().recordFor(5), 3070);
        QVERIFY(!game.session().hasOpenQuestion());
        QCOMPARE(fixture.input, QString());
        QVERIFY(!game.answerTimeoutTimer().isArmed());
        QVERIFY(!fixture.answerTimeout().running);
        QVERIFY(game.questionDelayTimer().isArmed());
        QVERIFY(fixture.questionDelay().running);
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }

    void aCorrectAnswerWithoutRecordNorExplanation()
    {
        GameFixture fixture(QByteArray("кошка\n"));
        fixture.loadDictionary();
        // A preset equal to the coming answer time keeps the record line and cue out of the
        // expected output.
        fixture.game.records().setRecord(5, 1000);
        fixture.ask();
        fixture.submit(QStringLiteral("мимо")); // a player line before: blank line before the verdict
        fixture.clock.advance(1000);
        const qsizetype before = fixture.view.lines.size();
        fixture.submit(QStringLiteral("кошка"));
        QCOMPARE(fixture.view.bodies().mid(before),
            QStringList({ QString(), bot("1.00 секунды - от вас получен верный ответ"),
                bot("Общие очки: 6;  Очки за сеанс: 6;  Цепочка: 1") }));
        QCOMPARE(fixture.game.records().recordFor(5), 1000); // an equal time is no record
    }

    // Right after the question block, which ends blank, the verdict adds no blank line.
    void theVerdictRightAfterTheBlockAddsNoBlankLine()
    {
        GameFixture fixture(QByteArray("кошка\n"));
        fixture.loadDictionary();
        // No time is below 0 ms, so this preset rules out a record even for an answer given at
        // once, and the verdict comes straight after the question block.
        fixture.game.records().setRecord(5, 0);
        fixture.ask();
        const qsizetype before = fixture.view.lines.size();
        fixture.submit(QStringLiteral("кошка"));
        QCOMPARE(fixture.view.bodies().mid(before),
            QStringList({ bot("0.00 секунды - от вас получен верный ответ"),
                bot("Общие очки: 6;  Очки за сеанс: 6;  Цепочка: 1") }));
    }

    // A record needs a time strictly below the stored one: against 1000, 999 replaces it while
    // 1000 and 1001 leave it.
    void recordBoundary_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<int>("after");
        QTest::newRow("one millisecond faster") << 1000 << qint64(999) << 999;
        QTest::newRow("equal") << 1000 << qint64(1000) << 1000;
        QTest::newRow("slower") << 1000 << qint64(1001) << 1000;
        // The empty slot holds 199999 ms: an answer that slow fills nothing.
        QTest::newRow("empty slot, 199999")
            << RecordTable::NoRecord << qint64(199999) << RecordTable::NoRecord;
        QTest::newRow("empty slot, 199998") << RecordTable::NoRecord << qint64(199998) << 199998;
    }

    void recordBoundary()
    {
        QFETCH(int, record);
        QFETCH(qint64, elapsed);
        QFETCH(int, after);
        GameFixture fixture(QByteArray("кошка\n"));
        fixture.sounds.setPath(3, QStringLiteral("/s/record.wav"));
        fixture.loadDictionary();
        fixture.game.records().setRecord(5, record);
        fixture.ask();
        fixture.clock.advance(elapsed);
        fixture.submit(QStringLiteral("кошка"));
        QCOMPARE(fixture.game.records().recordFor(5), after);
        // The record cue must sound exactly when the slot changed, so the expected flag comes from
        // comparing the two values.
        QCOMPARE(fixture.sound.played.contains(QStringLiteral("/s/record.wav")), after != record);
    }

    // Points for an answer are the word's length plus the streak including that answer: 5 + 1,
    // then 3 + 2, then after a break 3 + 1, making 15. The total starts at 100, so it must stay
    // 100 above the session's points throughout.
    void pointsAndStreakOverASequence()
    {
        GameFixture fixture(QByteArray("кошка\nкот\nдом\n"));
        fixture.loadDictionary();
        GameController& game = fixture.game;
        game.session().totalPoints = 100;
        fixture.sounds.setPath(2, QStringLiteral("/s/wrong.wav"));
        // Firing the delay asks the next question, and only then does currentWord hold the word to
        // submit. The order of the two calls matters.
        auto answer = [&] {
            fixture.questionDelay().fire();
            fixture.submit(game.session().currentWord);
        };
        fixture.submit(QStringLiteral("!поехали"));
        answer(); // кошка: 5 + 1
        QCOMPARE(game.session().sessionPoints, 6);
        answer(); // кот: 3 + 2
        QCOMPARE(game.session().sessionPoints, 11);
        QCOMPARE(game.session().totalPoints, 111);
        QCOMPARE(game.session().streak, 2);

        qsizetype before = fixture.view.lines.size();
        // No question is open here, since the delay has not fired since the last answer; the line
        // still breaks the streak. Breaking a streak of 2 is announced.
        fixture.submit(QStringLiteral("ошибка"));
        QCOMPARE(fixture.view.bodies().mid(before),
            QStringList({ " <Вы> ошибка", bot("Цепочка безошибочных ответов прервана!") }));
        QCOMPARE(game.session().streak, 0);
        QCOMPARE(fixture.input, QString());
        // Slots 1 and 3 are empty: the two answers played those, then the wrong-word cue.
        QCOMPARE(fixture.sound.played, QStringList({ "", "", "", "", "/s/wrong.wav" }));

        answer(); // дом: 3 + 1, streak 1
        before = fixture.view.lines.size();
        fixture.submit(QStringLiteral("ошибка"));
        QCOMPARE(fixture.view.bodies().mid(before),
            QStringList { " <Вы> ошибка" }); // a streak of 1 breaks silently
        QCOMPARE(game.session().streak, 0);
        QCOMPARE(game.session().sessionPoints, 15);
        QCOMPARE(game.session().totalPoints - game.session().sessionPoints, 100);
    }

    // The cues asked for, by slot number, as the window's player hears them.
    void cuesByVerdict_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("record");
        QTest::addColumn<QList<int>>("cues");
        QTest::newRow("correct") << "кот" << 1 << QList<int> { 1 };
        QTest::newRow("correct with a record") << "кот" << RecordTable::NoRecord << QList<int> { 1, 3 };
        QTest::newRow("wrong") << "пёс" << 1 << QList<int> { 2 };
        QTest::newRow("command") << "!топ" << 1 << QList<int> {};
        QTest::newRow("help") << "?" << 1 << QList<int> {};
    }

    // Only the stored record differs between the two correct rows: 500 ms cannot beat 1 ms but
    // does beat an empty slot. Commands and help are not judged, so they request no cue.
    void cuesByVerdict()
    {
        QFETCH(QString, line);
        QFETCH(int, record);
        QFETCH(QList<int>, cues);
        GameFixture fixture(QByteArray("кот\n"));
        fixture.loadDictionary();
        fixture.game.records().setRecord(3, record);
        fixture.ask();
        QList<int> requested;
        // Connected after the question is asked, so the list holds just the cues of the line under
        // test.
        QObject::connect(
            &fixture.game, &GameController::cueRequested, [&](int slot) { requested.append(slot); });
        fixture.clock.advance(500);
        fixture.submit(line);
        QCOMPARE(requested, cues);
    }

    // The session is started but its first question is still waiting on the delay, so there is
    // nothing to answer. The line counts as wrong all the same, with one cue and the message for a
    // lost streak.
    void chatterWithNoQuestionOpenBreaksTheStreak()
    {
        GameFixture fixture;
        fixture.loadDictionary();
        fixture.submit(QStringLiteral("!поехали"));
        fixture.game.session().streak = 4;
        fixture.submit(QStringLiteral("болтовня"));
        QCOMPARE(fixture.game.session().streak, 0);
        QCOMPARE(fixture.sound.played.size(), 1);
        QCOMPARE(fixture.view.bodies().last(), bot("Цепочка безошибочных ответов прервана!"));
    }

    // Only the stretches between pauses count: 1000 + 2000 + 500 = 3500 ms, without the 50000 and
    // 70000 spent paused. Two pauses are used to show that the time carried over adds up, and it
    // must be back at 0 once the question is answered.
    void aPausedQuestionsTimeExcludesThePauses()
    {
        GameFixture fixture(QByteArray("кошка\n"));
        fixture.loadDictionary();
        fixture.ask();
        fixture.clock.advance(1000);
        fixture.submit(QStringLiteral("!пауза"));
        fixture.clock.advance(50000);
        fixture.submit(QStringLiteral("!продолжим"));
        fixture.clock.advance(2000);
        fixture.submit(QStringLiteral("!пауза"));
        fixture.clock.advance(70000);
        fixture.submit(QStringLiteral("!продолжим"));
        fixture.clock.advance(500);
        fixture.submit(QStringLiteral("кошка"));
        QCOMPARE(fixture.game.records().recordFor(5), 3500);
        QCOMPARE(fixture.game.session().questionClock.pauseCarryOver(), 0);
    }

    // The 4000 ms before the pause belong to no question. If the pause carried them over, the
    // first question would be timed at 4800 instead of 800.
    void aPauseWithNoQuestionDoesNotCountForTheNext()
    {
        GameFixture fixture(QByteArray("кошка\n"));
        fixture.loadDictionary();
        fixture.submit(QStringLiteral("!поехали"));
        fixture.clock.advance(4000);
        fixture.submit(QStringLiteral("!пауза"));
        fixture.submit(QStringLiteral("!продолжим"));
        fixture.questionDelay().fire();
        fixture.clock.advance(800);
        fixture.submit(QStringLiteral("кошка"));
        QCOMPARE(fixture.game.records().recordFor(5), 800);
    }

    // Scoring has no upper length, so 60 letters give 60 + 1 points, but the record table ends at
    // 50.
    void wordsLongerThanFiftyScoreWithoutARecordCheck()
    {
        const QString word(60, u'я');
        GameFixture fixture(word.toUtf8() + "\n");
        fixture.sounds.setPath(3, QStringLiteral("/s/record.wav"));
        fixture.loadDictionary();
        fixture.ask();
        fixture.clock.advance(5000);
        fixture.submit(word);
        QCOMPARE(fixture.game.session().sessionPoints, 61);
        QVERIFY(!fixture.sound.played.contains(QStringLiteral("/s/record.wav")));
        QCOMPARE(fixture.view.bodies().last(), bot("Общие очки: 61;  Очки за сеанс: 61;  Цепочка: 1"));
    }

    // The records have 50 slots, for the lengths 1 to 50: a word of each of those lengths
    // sets its own record, with its line and sound, and a longer word sets none.
    void eachLengthWithASlotSetsItsRecord_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("slot");
        QTest::newRow("1 letter") << 1 << true;
        QTest::newRow("2 letters") << 2 << true;
        QTest::newRow("49 letters") << 49 << true;
        QTest::newRow("50 letters") << 50 << true;
        QTest::newRow("51 letters") << 51 << false;
        QTest::newRow("60 letters") << 60 << false;
    }

    void eachLengthWithASlotSetsItsRecord()
    {
        QFETCH(int, length);
        QFETCH(bool, slot);
        const QString word(length, u'ы');
        GameFixture fixture(word.toUtf8() + "\n");
        fixture.sounds.setPath(3, QStringLiteral("/s/record.wav"));
        fixture.loadDictionary();
        fixture.ask();
        fixture.clock.advance(4321);
        const qsizetype before = fixture.view.lines.size();
        fixture.submit(word);
        QCOMPARE(fixture.game.session().sessionPoints, length + 1);
        const QStringList written = fixture.view.bodies().mid(before);
        const QString recordLine
            = bot(QStringLiteral("Установлен новый рекорд скорости для слова из %1 букв!").arg(length));
        QCOMPARE(written.contains(recordLine), slot);
        QCOMPARE(fixture.sound.played.contains(QStringLiteral("/s/record.wav")), slot);
        // Every slot is checked, so a record written to a neighbouring length would show. For 51
        // and 60 letters no slot matches, and all must still be empty.
        for (int other = 1; other <= RecordTable::Slots; ++other)
            QCOMPARE(fixture.game.records().recordFor(other), other == length ? 4321 : RecordTable::NoRecord);
        const qsizetype listed = fixture.view.lines.size();
        // The listing cuts 4321 ms to 4.32 and names filled slots only, so a word too long for the
        // table leaves it with no lines.
        fixture.submit(QStringLiteral("!топ"));
        QCOMPARE(fixture.view.bodies().mid(listed),
            slot ? QStringList { bot(
                QStringLiteral("Рекорд слова длиной %1 букв - 4.32 секунды").arg(length)) }
                 : QStringList());
    }

    void fiftyLettersUseTheLastSlot()
    {
        const QString word(50, u'ы');
        GameFixture fixture(word.toUtf8() + "\n");
        fixture.loadDictionary();
        fixture.ask();
        fixture.clock.advance(4321);
        fixture.submit(word);
        QCOMPARE(fixture.game.records().recordFor(50), 4321);
        // Set after the 50-letter record yet listed before it: the listing goes by word length,
        // not by when a record was made.
        fixture.game.records().setRecord(3, 450);
        const qsizetype before = fixture.view.lines.size();
        fixture.submit(QStringLiteral("!топ"));
        QCOMPARE(fixture.view.bodies().mid(before),
            QStringList({ bot("Рекорд слова длиной 3 букв - 0.45 секунды"),
                bot("Рекорд слова длиной 50 букв - 4.32 секунды") }));
        QCOMPARE(fixture.input, QString());
    }

    // An empty slot is stored as 199999 ms, so a time of exactly that is not faster and leaves the
    // slot empty.
    void slowAnswersNeverFillAnEmptySlot()
    {
        GameFixture fixture(QByteArray("кот\n"));
        fixture.loadDictionary();
        fixture.ask();
        fixture.clock.advance(199999);
        fixture.submit(QStringLiteral("кот"));
        QCOMPARE(fixture.game.records().recordFor(3), 199999);
        fixture.submit(QStringLiteral("!топ")); // a table with no records lists nothing
        QCOMPARE(fixture.view.bodies().last(), bot("Общие очки: 4;  Очки за сеанс: 4;  Цепочка: 1"));
    }

    // The dictionary keeps the space before the asterisk as part of the word, while the typed
    // answer loses its outer spaces. The two can never be equal, so the question stays open and
    // the line is echoed as wrong.
    void aWordWithATrailingSpaceCannotBeAnswered()
    {
        GameFixture fixture(QByteArray("кот *cat\n"));
        fixture.loadDictionary();
        fixture.ask();
        fixture.submit(QStringLiteral("кот"));
        QVERIFY(fixture.game.session().hasOpenQuestion());
        QCOMPARE(fixture.view.bodies().last(), QStringLiteral(" <Вы> кот"));
    }

    void theMissedWordIsAWrongLineAfterATimeOut()
    {
        GameFixture fixture(QByteArray("кот\nдом\n"));
        fixture.loadDictionary();
        fixture.ask();
        // Copied before the time-out, because firing it moves currentWord on to the next question.
        const QString missed = fixture.game.session().currentWord;
        fixture.answerTimeout().fire();
        QVERIFY(fixture.game.session().currentWord != missed);
        // Set after the time-out so that the drop to 0 can come only from the submitted line. A
        // streak of 1 breaks without a message, which leaves the player's line last.
        fixture.game.session().streak = 1;
        fixture.submit(missed);
        QCOMPARE(fixture.game.session().streak, 0);
        QCOMPARE(fixture.view.bodies().last(), QStringLiteral(" <Вы> ") + missed);
    }

    void aVerdictWhoseScheduleFailsLeavesTheCycleIdle()
    {
        GameFixture fixture(QByteArray("кот\n"));
        fixture.loadDictionary();
        fixture.ask();
        // Changed only after the question was asked, so the bad delay meets the verdict's attempt
        // to schedule the next one. The answer is still scored and the input cleared, but neither
        // timer runs and no question follows by itself.
        fixture.delayFrom.value = QStringLiteral("abc");
        fixture.submit(QStringLiteral("кот"));
        QVERIFY(fixture.dialogs.messages.isEmpty()); // swallowed by the verdict
        QVERIFY(!fixture.game.questionDelayTimer().isArmed());
        QVERIFY(!fixture.game.answerTimeoutTimer().isArmed());
        QVERIFY(!fixture.questionDelay().running);
        QVERIFY(!fixture.answerTimeout().running);
        QCOMPARE(fixture.view.bodies().last(), bot("Общие очки: 4;  Очки за сеанс: 4;  Цепочка: 1"));
        QCOMPARE(fixture.input, QString());
    }
};

// Runs the tests with a QCoreApplication and no GUI, so nothing used here may need a window or a
// screen.
QTEST_GUILESS_MAIN(TestJudging)
#include "tst_judging.moc"
