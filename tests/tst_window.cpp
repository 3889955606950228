#include "TestHelpers.h"
#include "WindowFixture.h"
#include "app/SettingsPanel.h"
#include "console/InputLine.h"
#include "game/GameController.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(GameState)

namespace {

void enterState(MainWindow& window, GameState state)
{
    if (state == GameState::NotStarted)
        return;
    submit(&window.inputLine(), QStringLiteral("!поехали"));
    if (state == GameState::Paused)
        submit(&window.inputLine(), QStringLiteral("!пауза"));
    QCOMPARE(window.game().session().state(), state);
}
} // namespace

// A line submitted in the input line, in each game state.
class TestChatCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandInState_data()
    {
        QTest::addColumn<GameState>("state");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<GameState>("after");
        QTest::addColumn<QString>("inputAfter");

        const auto NS = GameState::NotStarted, R = GameState::Running, P = GameState::Paused;
        const QString wrong = QStringLiteral("Неверная команда");
        QTest::newRow("start, not started")
            << NS << "!поехали" << QStringList { bot("Игра началась!") } << R << "";
        QTest::newRow("start, running")
            << R << "!поехали" << QStringList { bot("Игра и без того уже вовсю идет!") } << R << "";
        QTest::newRow("start, paused")
            << P << "!поехали" << QStringList { bot("Игра и без того уже вовсю идет!") } << P << "";
        QTest::newRow("pause, running")
            << R << "!пауза" << QStringList { bot("Игра приостановлена!") } << P << "";
        QTest::newRow("pause in capitals with spaces")
            << R << "   !ПАУЗА  " << QStringList { bot("Игра приостановлена!") } << P << "";
        QTest::newRow("pause, paused")
            << P << "!пауза" << QStringList { bot("Игра и без того на паузе!") } << P << "";
        QTest::newRow("pause, not started")
            << NS << "!пауза"
            << QStringList { bot("Игра еще даже не начиналась, чтобы ее ставить на паузу!") } << NS << "";
        QTest::newRow("resume, paused")
            << P << "!продолжим" << QStringList { bot("Игра возобновлена!") } << R << "";
        QTest::newRow("resume, not started")
            << NS << "!продолжим"
            << QStringList { bot(
                   "Интересно, а кто начинал игру и ставил ее на паузу, чтобы потом продолжать?") }
            << NS << "";
        QTest::newRow("resume, running")
            << R << "!продолжим" << QStringList { QString(), bot(wrong), QString() } << R << "";
        QTest::newRow("unknown command")
            << NS << "!что" << QStringList { QString(), bot(wrong), QString() } << NS << "";
        QTest::newRow("command with a word after it")
            << R << "!пауза сейчас" << QStringList { QString(), bot(wrong), QString() } << R << "";
        QTest::newRow("top without records") << P << "!топ" << QStringList {} << P << "";
        QTest::newRow("chatter, not started")
            << NS << " привет " << QStringList { " <Вы>  привет " } << NS << "";
        QTest::newRow("chatter, paused") << P << "привет" << QStringList { " <Вы> привет" } << P << "";
        QTest::newRow("spaces only") << R << "    " << QStringList {} << R << "    ";
    }

    void commandInState()
    {
        QFETCH(GameState, state);
        QFETCH(QString, line);
        QFETCH(QStringList, written);
        QFETCH(GameState, after);
        QFETCH(QString, inputAfter);

        WindowFixture fixture;
        MainWindow& window = fixture.start();
        enterState(window, state);
        const int before = int(transcriptLines(window.transcript()).size());
        submit(&window.inputLine(), line);
        QCOMPARE(bodies(window.transcript()).mid(before), written);
        QCOMPARE(window.game().session().state(), after);
        QCOMPARE(window.inputLine().text(), inputAfter);
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }

    void helpListsTheCommandsInEveryState_data()
    {
        QTest::addColumn<GameState>("state");
        QTest::addColumn<QString>("line");
        QTest::newRow("not started") << GameState::NotStarted << "?";
        QTest::newRow("running, spaces before") << GameState::Running << "   ?что";
        QTest::newRow("paused") << GameState::Paused << "??";
    }

    void helpListsTheCommandsInEveryState()
    {
        QFETCH(GameState, state);
        QFETCH(QString, line);
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        enterState(window, state);
        const int before = int(transcriptLines(window.transcript()).size());
        const int streak = window.game().session().streak = 3;
        submit(&window.inputLine(), line);
        const QString s(10, u' ');
        QCOMPARE(bodies(window.transcript()).mid(before),
            QStringList({ bot(s + "Доступные команды:"), bot(s + "\"!поехали\"      - начинает игру"),
                bot(s + "\"!выход\"         - закрывает программу"),
                bot(s + "\"!пауза\"          - приостанавливает игру"),
                bot(s + "\"!продолжим\"    - возобновляет игру"),
                bot(s + "\"!топ\"    - лучшие результаты") }));
        QCOMPARE(window.inputLine().text(), QString());
        QCOMPARE(window.game().session().streak, streak); // never breaks a streak
        QCOMPARE(window.game().session().state(), state);
    }

    void quitClosesTheWindowInEveryState_data()
    {
        QTest::addColumn<GameState>("state");
        QTest::newRow("not started") << GameState::NotStarted;
        QTest::newRow("running") << GameState::Running;
        QTest::newRow("paused") << GameState::Paused;
    }

    void quitClosesTheWindowInEveryState()
    {
        QFETCH(GameState, state);
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        enterState(window, state);
        const int before = int(transcriptLines(window.transcript()).size());
        submit(&window.inputLine(), QStringLiteral(" !Выход "));
        QVERIFY(!window.isVisible());
        QCOMPARE(transcriptLines(window.transcript()).size(), before);
        QCOMPARE(window.inputLine().text(), QStringLiteral(" !Выход ")); // left as it was
    }

    void startArmsTheFirstDelayOnly()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        fixture.random.answers = { 1234 };
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        GameController& game = window.game();
        QVERIFY(game.questionDelayTimer().isArmed());
        QCOMPARE(game.questionDelayTimer().interval(), 1000u + 1234u);
        QCOMPARE(fixture.random.ranges.back(), 3000u); // 1000 to 3999 ms with the defaults 1 and 4
        QVERIFY(!game.answerTimeoutTimer().isArmed());
    }

    void startWithADelayFieldThatHoldsNoNumber()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.settingsPanel().delayToField->setText(QStringLiteral("x"));
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        QCOMPARE(
            fixture.dialogs.messages, QStringList { QStringLiteral("'x' is not a valid integer value") });
        QCOMPARE(bodies(window.transcript()).last(), bot("Игра началась!"));
        QCOMPARE(window.game().session().state(), GameState::NotStarted);
        QCOMPARE(window.inputLine().text(), QStringLiteral("!поехали"));
        QVERIFY(!window.game().questionDelayTimer().isArmed());
    }

    void resumeWithATimeoutFieldThatHoldsNoNumber()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        enterState(window, GameState::Paused);
        window.settingsPanel().timeoutField->setText(QString());
        const int before = int(transcriptLines(window.transcript()).size());
        submit(&window.inputLine(), QStringLiteral("!продолжим"));
        QCOMPARE(fixture.dialogs.messages, QStringList { QStringLiteral("'' is not a valid integer value") });
        QCOMPARE(transcriptLines(window.transcript()).size(), before);
        QVERIFY(!window.game().session().paused);
        QVERIFY(!window.game().answerTimeoutTimer().isArmed());
        QVERIFY(!window.game().questionDelayTimer().isArmed());
        QCOMPARE(window.inputLine().text(), QStringLiteral("!продолжим"));
    }

    void pauseAndResumeDriveTheTimers()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        GameController& game = window.game();
        enterState(window, GameState::Running);
        game.askQuestion();
        QVERIFY(game.answerTimeoutTimer().isArmed());
        submit(&window.inputLine(), QStringLiteral("!пауза"));
        QVERIFY(!game.answerTimeoutTimer().isArmed());
        QVERIFY(!game.questionDelayTimer().isArmed());
        window.settingsPanel().timeoutField->setText(QStringLiteral("7"));
        submit(&window.inputLine(), QStringLiteral("!продолжим"));
        // With a question open only the time-out runs, for its full new length.
        QVERIFY(game.answerTimeoutTimer().isArmed());
        QCOMPARE(game.answerTimeoutTimer().interval(), 7000u);
        QVERIFY(!game.questionDelayTimer().isArmed());
    }

    void theCurrentWordDuringAPauseIsRefused()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        enterState(window, GameState::Running);
        window.game().askQuestion();
        const QString word = window.game().session().currentWord;
        submit(&window.inputLine(), QStringLiteral("!пауза"));
        const int before = int(transcriptLines(window.transcript()).size());
        submit(&window.inputLine(), word);
        QCOMPARE(bodies(window.transcript()).mid(before),
            QStringList { bot("Игра отдыхает на паузе, фиг вам ответ будет зачтен ;)") });
        QCOMPARE(window.game().session().currentWord, word);
        submit(&window.inputLine(), QStringLiteral("!продолжим"));
        submit(&window.inputLine(), word);
        QVERIFY(window.game().session().currentWord.isEmpty());
        QCOMPARE(window.game().session().streak, 1);
    }

    void cyrillicTypedWithKeysIsSubmittedByEnter()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        typeText(&window.inputLine(), QStringLiteral("!поехали"));
        QCOMPARE(window.inputLine().text(), QStringLiteral("!поехали"));
        pressEnter(&window.inputLine());
        QCOMPARE(window.game().session().state(), GameState::Running);
    }
};

QTEST_MAIN(TestChatCommands)
#include "tst_chatcommands.moc"
