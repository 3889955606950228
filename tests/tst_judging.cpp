#include "TestHelpers.h"
#include "WindowFixture.h"
#include "app/SettingsPanel.h"
#include "console/InputLine.h"
#include "game/GameController.h"
#include "game/SecondsText.h"
#include "sound/SoundCues.h"

#include <QLineEdit>
#include <QTest>

// Judging answers: timing, points, streaks, speed records and their listing.
class TestJudging : public QObject
{
    Q_OBJECT

private:
    // Starts a game and posts the first question.
    static void ask(MainWindow& window)
    {
        if (!window.game().session().started)
            submit(&window.inputLine(), QStringLiteral("!поехали"));
        window.Timer1Timer();
    }

private Q_SLOTS:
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

    void aCorrectAnswerWithARecordAndAnExplanation()
    {
        WindowFixture fixture(QByteArray("кошка*cat\n"));
        MainWindow& window = fixture.start();
        window.sounds().setPath(1, QStringLiteral("/s/correct.wav"));
        window.sounds().setPath(3, QStringLiteral("/s/record.wav"));
        ask(window);
        fixture.clock.advance(3070);
        window.inputLine().setText(QStringLiteral("  КоШкА "));
        const int before = int(transcriptLines(window.transcript()).size());
        pressEnter(&window.inputLine());
        QCOMPARE(bodies(window.transcript()).mid(before),
            QStringList({ bot("Установлен новый рекорд скорости для слова из 5 букв!"), QString(),
                bot("3.07 секунды - от вас получен верный ответ"), bot("Перевод (пояснение): cat"),
                bot("Общие очки: 6;  Очки за сеанс: 6;  Цепочка: 1") }));
        QCOMPARE(fixture.sound.played, QStringList({ "/s/correct.wav", "/s/record.wav" }));
        GameController& game = window.game();
        QCOMPARE(game.records().recordFor(5), 3070);
        QVERIFY(!game.session().hasOpenQuestion());
        QCOMPARE(window.inputLine().text(), QString());
        QVERIFY(!game.answerTimeoutTimer().isArmed());
        QVERIFY(game.questionDelayTimer().isArmed());
    }

    void aCorrectAnswerWithoutRecordNorExplanation()
    {
        WindowFixture fixture(QByteArray("кошка\n"));
        MainWindow& window = fixture.start();
        window.game().records().setRecord(5, 1000);
        ask(window);
        submit(&window.inputLine(),
            QStringLiteral("мимо")); // a player line before: blank line before the verdict
        fixture.clock.advance(1000);
        const int before = int(transcriptLines(window.transcript()).size());
        submit(&window.inputLine(), QStringLiteral("кошка"));
        QCOMPARE(bodies(window.transcript()).mid(before),
            QStringList({ QString(), bot("1.00 секунды - от вас получен верный ответ"),
                bot("Общие очки: 6;  Очки за сеанс: 6;  Цепочка: 1") }));
        QCOMPARE(window.game().records().recordFor(5), 1000); // an equal time is no record
    }

    void oneMillisecondFasterIsARecord()
    {
        WindowFixture fixture(QByteArray("кошка\n"));
        MainWindow& window = fixture.start();
        window.game().records().setRecord(5, 1000);
        ask(window);
        fixture.clock.advance(999);
        submit(&window.inputLine(), QStringLiteral("кошка"));
        QCOMPARE(window.game().records().recordFor(5), 999);
    }

    void pointsAndStreakOverASequence()
    {
        WindowFixture fixture(QByteArray("кошка\nкот\nдом\n"));
        MainWindow& window = fixture.start();
        GameController& game = window.game();
        game.session().totalPoints = 100;
        window.sounds().setPath(2, QStringLiteral("/s/wrong.wav"));
        auto answer = [&] {
            window.Timer1Timer();
            submit(&window.inputLine(), game.session().currentWord);
        };
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        answer(); // кошка: 5 + 1
        QCOMPARE(game.session().sessionPoints, 6);
        answer(); // кот: 3 + 2
        QCOMPARE(game.session().sessionPoints, 11);
        QCOMPARE(game.session().totalPoints, 111);
        QCOMPARE(game.session().streak, 2);

        const int before = int(transcriptLines(window.transcript()).size());
        submit(&window.inputLine(), QStringLiteral("ошибка"));
        QCOMPARE(bodies(window.transcript()).mid(before),
            QStringList({ " <Вы> ошибка", bot("Цепочка безошибочных ответов прервана!") }));
        QCOMPARE(game.session().streak, 0);
        // Slots 1 and 3 are empty: the two answers played those, then the wrong-word cue.
        QCOMPARE(fixture.sound.played, QStringList({ "", "", "", "", "/s/wrong.wav" }));

        answer(); // дом: 3 + 1, streak 1
        const int later = int(transcriptLines(window.transcript()).size());
        submit(&window.inputLine(), QStringLiteral("ошибка"));
        QCOMPARE(bodies(window.transcript()).mid(later), QStringList { " <Вы> ошибка" });
        QCOMPARE(game.session().streak, 0);
        QCOMPARE(game.session().sessionPoints, 15);
        QCOMPARE(game.session().totalPoints - game.session().sessionPoints, 100);
    }

    void chatterWithNoQuestionOpenBreaksTheStreak()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        window.game().session().streak = 4;
        submit(&window.inputLine(), QStringLiteral("болтовня"));
        QCOMPARE(window.game().session().streak, 0);
        QCOMPARE(fixture.sound.played.size(), 1);
    }

    void aPausedQuestionsTimeExcludesThePauses()
    {
        WindowFixture fixture(QByteArray("кошка\n"));
        MainWindow& window = fixture.start();
        ask(window);
        fixture.clock.advance(1000);
        submit(&window.inputLine(), QStringLiteral("!пауза"));
        fixture.clock.advance(50000);
        submit(&window.inputLine(), QStringLiteral("!продолжим"));
        fixture.clock.advance(2000);
        submit(&window.inputLine(), QStringLiteral("!пауза"));
        fixture.clock.advance(70000);
        submit(&window.inputLine(), QStringLiteral("!продолжим"));
        fixture.clock.advance(500);
        submit(&window.inputLine(), QStringLiteral("кошка"));
        QCOMPARE(window.game().records().recordFor(5), 3500);
        QCOMPARE(window.game().session().pauseCarryOver, 0);
    }

    void aPauseWithNoQuestionDoesNotCountForTheNext()
    {
        WindowFixture fixture(QByteArray("кошка\n"));
        MainWindow& window = fixture.start();
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        fixture.clock.advance(4000);
        submit(&window.inputLine(), QStringLiteral("!пауза"));
        submit(&window.inputLine(), QStringLiteral("!продолжим"));
        window.Timer1Timer();
        fixture.clock.advance(800);
        submit(&window.inputLine(), QStringLiteral("кошка"));
        QCOMPARE(window.game().records().recordFor(5), 800);
    }

    void wordsLongerThanFiftyScoreWithoutARecordCheck()
    {
        const QString word(60, u'я');
        WindowFixture fixture(word.toUtf8() + "\n");
        MainWindow& window = fixture.start();
        window.sounds().setPath(3, QStringLiteral("/s/record.wav"));
        ask(window);
        fixture.clock.advance(5000);
        submit(&window.inputLine(), word);
        QCOMPARE(window.game().session().sessionPoints, 61);
        QVERIFY(!fixture.sound.played.contains(QStringLiteral("/s/record.wav")));
        QCOMPARE(bodies(window.transcript()).last(), bot("Общие очки: 61;  Очки за сеанс: 61;  Цепочка: 1"));
    }

    void fiftyLettersUseTheLastSlot()
    {
        const QString word(50, u'ы');
        WindowFixture fixture(word.toUtf8() + "\n");
        MainWindow& window = fixture.start();
        ask(window);
        fixture.clock.advance(4321);
        submit(&window.inputLine(), word);
        QCOMPARE(window.game().records().recordFor(50), 4321);
        window.game().records().setRecord(3, 450);
        const int before = int(transcriptLines(window.transcript()).size());
        submit(&window.inputLine(), QStringLiteral("!топ"));
        QCOMPARE(bodies(window.transcript()).mid(before),
            QStringList({ bot("Рекорд слова длиной 3 букв - 0.45 секунды"),
                bot("Рекорд слова длиной 50 букв - 4.32 секунды") }));
        QCOMPARE(window.inputLine().text(), QString());
    }

    void slowAnswersNeverFillAnEmptySlot()
    {
        WindowFixture fixture(QByteArray("кот\n"));
        MainWindow& window = fixture.start();
        ask(window);
        fixture.clock.advance(199999);
        submit(&window.inputLine(), QStringLiteral("кот"));
        QCOMPARE(window.game().records().recordFor(3), 199999);
    }

    void aWordWithATrailingSpaceCannotBeAnswered()
    {
        WindowFixture fixture(QByteArray("кот *cat\n"));
        MainWindow& window = fixture.start();
        ask(window);
        submit(&window.inputLine(), QStringLiteral("кот"));
        QVERIFY(window.game().session().hasOpenQuestion());
        QCOMPARE(bodies(window.transcript()).last(), QStringLiteral(" <Вы> кот"));
    }

    void theMissedWordIsAWrongLineAfterATimeOut()
    {
        WindowFixture fixture(QByteArray("кот\nдом\n"));
        MainWindow& window = fixture.start();
        ask(window);
        const QString missed = window.game().session().currentWord;
        window.Timer2Timer();
        window.game().session().streak = 1;
        submit(&window.inputLine(), missed);
        QCOMPARE(window.game().session().streak, 0);
    }

    void aVerdictWhoseScheduleFailsLeavesTheCycleIdle()
    {
        WindowFixture fixture(QByteArray("кот\n"));
        MainWindow& window = fixture.start();
        ask(window);
        window.settingsPanel().delayFromField->setText(QStringLiteral("abc"));
        submit(&window.inputLine(), QStringLiteral("кот"));
        QVERIFY(fixture.dialogs.messages.isEmpty()); // swallowed by the verdict
        QVERIFY(!window.game().questionDelayTimer().isArmed());
        QVERIFY(!window.game().answerTimeoutTimer().isArmed());
        QCOMPARE(bodies(window.transcript()).last(), bot("Общие очки: 4;  Очки за сеанс: 4;  Цепочка: 1"));
    }
};

QTEST_MAIN(TestJudging)
#include "tst_judging.moc"
