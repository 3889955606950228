/*
 * Puts a game into a chosen state, submits one line or a few, and compares what reached the chat,
 * the state after, the input text and the timers. Where a method has a partner ending in _data, Qt
 * Test runs it once for each row of that table. Those runs go through enterState first and count
 * the chat's lines before the tested submission, so that only its own output is compared. Each run
 * builds its own fixture, so nothing carries over. Timers do not run out by themselves here: a
 * test fires them by hand.
 */
#include "GameFixture.h"

#include <QTest>

// The table columns and QFETCH carry GameState inside a QVariant, which has to know the type.
Q_DECLARE_METATYPE(GameState)

namespace {

// Brings a fresh game with its dictionary loaded into the state.
void enterState(GameFixture& fixture, GameState state)
{
    // Loaded for NotStarted too, so that the three states differ only in the commands given.
    fixture.loadDictionary();
    if (state == GameState::NotStarted)
        return;
    // Running and Paused are reached by the player's own commands, which write to the chat: one
    // line for Running, two for Paused. Callers therefore count the lines after this helper, not
    // before.
    fixture.submit(QStringLiteral("!поехали"));
    if (state == GameState::Paused)
        fixture.submit(QStringLiteral("!пауза"));
    // A mismatch is recorded as a failure but returns from this helper alone; the calling test
    // runs on.
    QCOMPARE(fixture.game.session().state(), state);
}
} // namespace

// A line submitted in the input line, in each game state.
class TestChatCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first two columns are the input, the other three what has to be true after it.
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
        // Commands are matched without regard to case or to the blanks around them; chatter,
        // further down, keeps its blanks.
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
        // The chat ends in the start's own line here, so the refusal needs a blank line before it
        // as well as after: three lines.
        QTest::newRow("resume, running")
            << R << "!продолжим" << QStringList { QString(), bot(wrong), QString() } << R << "";
        // An empty chat counts as ending in a blank line.
        QTest::newRow("unknown command, empty chat")
            << NS << "!что" << QStringList { bot(wrong), QString() } << NS << "";
        // A command has to be the whole line. With a word after it the pause does not happen, and
        // the state stays Running.
        QTest::newRow("command with a word after it")
            << R << "!пауза сейчас" << QStringList { QString(), bot(wrong), QString() } << R << "";
        // Nothing is written without records, yet the line counts as handled and the input is
        // emptied.
        QTest::newRow("top without records") << P << "!топ" << QStringList {} << P << "";
        // The text is echoed untrimmed: the blank after the name and the line's own make two
        // before the word, and one stays behind it.
        QTest::newRow("chatter, not started")
            << NS << " привет " << QStringList { " <Вы>  привет " } << NS << "";
        // The delay armed by the start has not run out, so no question is open and the word is
        // only echoed.
        QTest::newRow("chatter, running") << R << "привет" << QStringList { " <Вы> привет" } << R << "";
        QTest::newRow("chatter, paused") << P << "привет" << QStringList { " <Вы> привет" } << P << "";
        // Blanks alone are not a submission: nothing is written and the input keeps all four of
        // them.
        QTest::newRow("spaces only") << R << "    " << QStringList {} << R << "    ";
        QTest::newRow("empty line") << NS << "" << QStringList {} << NS << "";
    }

    // What is written, the state after, and whether the input line is emptied.
    void commandInState()
    {
        QFETCH(GameState, state);
        QFETCH(QString, line);
        QFETCH(QStringList, written);
        QFETCH(GameState, after);
        QFETCH(QString, inputAfter);

        GameFixture fixture;
        enterState(fixture, state);
        const qsizetype before = fixture.view.lines.size();
        fixture.submit(line);
        QCOMPARE(fixture.view.bodies().mid(before), written);
        QCOMPARE(fixture.game.session().state(), after);
        QCOMPARE(fixture.input, inputAfter);
        // No row may open a message or ask to quit, so those outcomes have tables of their own
        // below.
        QVERIFY(fixture.dialogs.messages.isEmpty());
        QCOMPARE(fixture.quitRequests, 0);
    }

    // The "Неверная команда" line is framed by blank lines, but never doubles one.
    void twoWrongCommandsShareOneBlankLine()
    {
        GameFixture fixture;
        enterState(fixture, GameState::Running);
        fixture.submit(QStringLiteral("!что"));
        fixture.submit(QStringLiteral("!как"));
        const QString wrong = bot(QStringLiteral("Неверная команда"));
        // The first refusal adds a blank line, itself and a blank line. The second finds the chat
        // already ending in a blank one and adds only itself and the blank after: six lines with
        // the start's, not seven.
        QCOMPARE(fixture.view.bodies(),
            QStringList(
                { bot(QStringLiteral("Игра началась!")), QString(), wrong, QString(), wrong, QString() }));
    }

    // A question mark as the first character after leading blanks is enough; whatever follows it
    // is ignored.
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
        GameFixture fixture;
        enterState(fixture, state);
        const qsizetype before = fixture.view.lines.size();
        // Set by hand, since no question was answered. A value other than 0 is needed for a reset
        // to show.
        const int streak = fixture.game.session().streak = 3;
        fixture.submit(line);
        const QString s(10, u' ');
        QCOMPARE(fixture.view.bodies().mid(before),
            QStringList({ bot(s + "Доступные команды:"), bot(s + "\"!поехали\"      - начинает игру"),
                bot(s + "\"!выход\"         - закрывает программу"),
                bot(s + "\"!пауза\"          - приостанавливает игру"),
                bot(s + "\"!продолжим\"    - возобновляет игру"),
                bot(s + "\"!топ\"    - лучшие результаты") }));
        QCOMPARE(fixture.input, QString());
        QCOMPARE(fixture.game.session().streak, streak); // never breaks a streak
        QCOMPARE(fixture.game.session().state(), state);
        QVERIFY(fixture.sound.played.isEmpty());
    }

    // The rows mix capitals and surrounding blanks, which the match has to ignore.
    void quitIsRequestedInEveryState_data()
    {
        QTest::addColumn<GameState>("state");
        QTest::addColumn<QString>("line");
        QTest::newRow("not started") << GameState::NotStarted << " !Выход ";
        QTest::newRow("running") << GameState::Running << "!выход";
        QTest::newRow("paused") << GameState::Paused << "!ВЫХОД";
    }

    void quitIsRequestedInEveryState()
    {
        QFETCH(GameState, state);
        QFETCH(QString, line);
        GameFixture fixture;
        enterState(fixture, state);
        const qsizetype before = fixture.view.lines.size();
        fixture.submit(line);
        // Quitting is only asked for: the fixture counts the request, and the game goes on in its
        // state without a word in the chat.
        QCOMPARE(fixture.quitRequests, 1);
        QCOMPARE(fixture.view.lines.size(), before);
        QCOMPARE(fixture.input, line); // left as it was
        QCOMPARE(fixture.game.session().state(), state);
    }

    void startArmsTheFirstDelayOnly()
    {
        GameFixture fixture;
        fixture.loadDictionary();
        // Scripts the next random draw, which makes the delay below predictable. It has to be set
        // before the start, which draws it.
        fixture.random.answers = { 1234 };
        fixture.submit(QStringLiteral("!поехали"));
        GameController& game = fixture.game;
        QVERIFY(game.questionDelayTimer().isArmed());
        // The lower bound of 1 s plus the draw: 1000 + 1234 = 2234 ms.
        QCOMPARE(game.questionDelayTimer().interval(), 1000u + 1234u);
        // The width of the draw is (4 - 1) * 1000 = 3000 with the top left out, so the largest
        // draw, 2999, gives 3999 ms.
        QCOMPARE(fixture.random.ranges.back(), 3000u); // 1000 to 3999 ms with the defaults 1 and 4
        QVERIFY(!game.answerTimeoutTimer().isArmed());
        // The game's timer and the engine under it are checked apart: being armed must also mean
        // that the engine runs, with the same interval.
        QVERIFY(fixture.questionDelay().running);
        QCOMPARE(fixture.questionDelay().interval, 2234);
        QVERIFY(!fixture.answerTimeout().running);
    }

    // A number field that holds no number: its failure is shown and the handler
    // stops at that step, the lines written before it stand.
    void aNumberFieldWithoutANumber_data()
    {
        QTest::addColumn<GameState>("state");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<GameState>("after");
        // The start's line is written before the delay fields are read, so it stays although the
        // game does not start.
        QTest::newRow("start, delay to")
            << GameState::NotStarted << "delayTo"
            << "x"
            << "!поехали" << QStringList { bot("Игра началась!") } << GameState::NotStarted;
        QTest::newRow("start, delay from")
            << GameState::NotStarted << "delayFrom"
            << ""
            << "!поехали" << QStringList { bot("Игра началась!") } << GameState::NotStarted;
        // Resuming goes the other way round: the state is already Running when the time-out is
        // read, and the line about it is not yet written.
        QTest::newRow("resume, time-out") << GameState::Paused << "timeout"
                                          << ""
                                          << "!продолжим" << QStringList {} << GameState::Running;
    }

    void aNumberFieldWithoutANumber()
    {
        QFETCH(GameState, state);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, line);
        QFETCH(QStringList, written);
        QFETCH(GameState, after);
        GameFixture fixture;
        enterState(fixture, state);
        // Any name but the two delays selects the time-out, so a row for a further field needs its
        // own branch here.
        FakeTextField& target = field == QLatin1String("delayTo") ? fixture.delayTo
            : field == QLatin1String("delayFrom")                 ? fixture.delayFrom
                                                                  : fixture.timeout;
        // Changed only after enterState, so that the commands leading to the state still find
        // numbers in the fields.
        target.value = text;
        const qsizetype before = fixture.view.lines.size();
        fixture.submit(line);
        QCOMPARE(fixture.dialogs.messages,
            QStringList { QStringLiteral("'%1' is not a valid integer value").arg(text) });
        QCOMPARE(fixture.view.bodies().mid(before), written);
        QCOMPARE(fixture.game.session().state(), after);
        QCOMPARE(fixture.input, line); // not consumed
        // Holds for the resume row too: its game is Running, but with neither timer armed.
        QVERIFY(!fixture.game.questionDelayTimer().isArmed());
        QVERIFY(!fixture.game.answerTimeoutTimer().isArmed());
    }

    void pauseAndResumeDriveTheTimers()
    {
        GameFixture fixture;
        GameController& game = fixture.game;
        fixture.loadDictionary();
        fixture.ask();
        QVERIFY(game.answerTimeoutTimer().isArmed());
        fixture.submit(QStringLiteral("!пауза"));
        QVERIFY(!game.answerTimeoutTimer().isArmed());
        QVERIFY(!game.questionDelayTimer().isArmed());
        QVERIFY(!fixture.answerTimeout().running);
        // A paused game asks nothing, whichever timer would have run out.
        const qsizetype lines = fixture.view.lines.size();
        // Both engines are fired by hand, as if a time-out arrived although the pause had stopped
        // it.
        fixture.questionDelay().fire();
        fixture.answerTimeout().fire();
        QCOMPARE(fixture.view.lines.size(), lines);

        // The field is read again on resuming, so a value changed during the pause takes effect: 7
        // s become 7000 ms, not the rest of the old time.
        fixture.timeout.value = QStringLiteral("7");
        fixture.submit(QStringLiteral("!продолжим"));
        // With a question open only the time-out runs, for its full new length.
        QVERIFY(game.answerTimeoutTimer().isArmed());
        QCOMPARE(game.answerTimeoutTimer().interval(), 7000u);
        QCOMPARE(fixture.answerTimeout().interval, 7000);
        QVERIFY(!game.questionDelayTimer().isArmed());
    }

    void theCurrentWordDuringAPauseIsRefused()
    {
        GameFixture fixture;
        fixture.loadDictionary();
        fixture.ask();
        const QString word = fixture.game.session().currentWord;
        fixture.submit(QStringLiteral("!пауза"));
        const qsizetype before = fixture.view.lines.size();
        fixture.submit(word);
        // The refusal is the only new line: unlike other words typed during a pause, the answer is
        // not echoed.
        QCOMPARE(fixture.view.bodies().mid(before),
            QStringList { bot("Игра отдыхает на паузе, фиг вам ответ будет зачтен ;)") });
        QCOMPARE(fixture.input, QString());
        QCOMPARE(fixture.game.session().currentWord, word);
        QVERIFY(fixture.sound.played.isEmpty());
        // The question has outlived the pause and the refused try. The same word now closes it,
        // which empties currentWord, and counts as the first of a streak.
        fixture.submit(QStringLiteral("!продолжим"));
        fixture.submit(word);
        QVERIFY(fixture.game.session().currentWord.isEmpty());
        QCOMPARE(fixture.game.session().streak, 1);
    }

    // Before a game starts, the word of no question is judged: it is chatter.
    void aWordBeforeTheStartIsChatter()
    {
        GameFixture fixture;
        fixture.loadDictionary();
        fixture.submit(QStringLiteral("кот"));
        QCOMPARE(fixture.view.bodies(), QStringList { QStringLiteral(" <Вы> кот") });
        QCOMPARE(fixture.game.session().streak, 0);
        QVERIFY(fixture.sound.played.isEmpty()); // no wrong-word cue before the start
    }
};

// The view, the dialogs and the fields are fakes, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestChatCommands)
#include "tst_chatcommands.moc"
