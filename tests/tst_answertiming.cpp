#include "WindowFixture.h"
#include "WindowHelpers.h"
#include "core/game/GameController.h"
#include "ui/chat/InputLine.h"
#include "ui/chat/Transcript.h"
#include "ui/window/MainWindow.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QTest>

// An answer is timed from the moment its question's frame reached the display to the
// moment the Enter key went down, so that the program's own delays, however long, are
// not the player's. Everything runs on the fake clock: a stall is the clock moving on
// between a key's stamp and its handling.
class TestAnswerTiming : public QObject
{
    Q_OBJECT

private:
    // The window system's stamps run on a clock of their own: this far from the game's.
    // On X11 they are 32-bit milliseconds, which wrap.
    static constexpr qint64 StampOffset = 7'000'000;
    static inline qint64 s_stampOffset = StampOffset;

    // The time the verdict announced, in milliseconds (hundredths, as shown).
    static int announced(Transcript& transcript)
    {
        static const QRegularExpression verdict(QStringLiteral("(\\d+)\\.(\\d\\d) секунды - от вас получен"));
        for (QTextBlock block = transcript.document()->lastBlock(); block.isValid();
             block = block.previous()) {
            const QRegularExpressionMatch match = verdict.match(block.text());
            if (match.hasMatch())
                return match.captured(1).toInt() * 1000 + match.captured(2).toInt() * 10;
        }
        return -1;
    }

    static quint64 stampAt(qint64 gameMoment)
    {
        const quint32 stamp = quint32(quint64(gameMoment + s_stampOffset));
        return stamp == 0 ? 1 : stamp;
    }

    static void sendKey(InputLine& input, QEvent::Type type, int key, const QString& text, quint64 stamp)
    {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        event.setTimestamp(stamp);
        QApplication::sendEvent(&input, &event);
    }

    // The player types the word, each key handled as it goes down: the field learns the
    // stamps' clock.
    static void typeWord(WindowFixture& fixture, InputLine& input, const QString& word)
    {
        for (const QChar letter : word) {
            const quint64 stamp = stampAt(fixture.clock.monotonicMs());
            sendKey(input, QEvent::KeyPress, Qt::Key_A, letter, stamp);
            sendKey(input, QEvent::KeyRelease, Qt::Key_A, letter, stamp);
            fixture.clock.advance(30);
        }
    }

    // Enter goes down now and is handled after the program has stalled for `stall` ms.
    static void pressEnterHandledAfter(WindowFixture& fixture, InputLine& input, qint64 stall)
    {
        const quint64 stamp = stampAt(fixture.clock.monotonicMs());
        fixture.clock.advance(stall);
        sendKey(input, QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"), stamp);
    }

    static MainWindow& startShown(WindowFixture& fixture)
    {
        MainWindow& window = fixture.start();
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the window was not shown");
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        return window;
    }

    // Posts a question and waits until its frame is on the display.
    static void askAndShow(WindowFixture& fixture, FakeTimerEngine& timer)
    {
        MainWindow& window = *fixture.window;
        const qint64 written = fixture.clock.monotonicMs();
        timer.fire();
        // The clock moves on until the frame is there: the start follows it.
        fixture.clock.advance(40);
        QTRY_VERIFY_WITH_TIMEOUT(window.game().session().questionClock.questionStart() == written + 40, 5000);
    }

private Q_SLOTS:
    void init() { s_stampOffset = StampOffset; }

    void theAnswerIsTimedToItsKeyForAnyStall_data()
    {
        QTest::addColumn<qint64>("stall");
        QTest::newRow("none") << qint64(0);
        QTest::newRow("0.3 s") << qint64(300);
        QTest::newRow("1.5 s") << qint64(1500);
        QTest::newRow("5 s") << qint64(5000);
    }

    void theAnswerIsTimedToItsKeyForAnyStall()
    {
        QFETCH(qint64, stall);
        WindowFixture fixture;
        MainWindow& window = startShown(fixture);
        askAndShow(fixture, fixture.questionDelay());
        const qint64 shown = fixture.clock.monotonicMs();
        const GameSession& session = window.game().session();
        typeWord(fixture, window.inputLine(), session.currentWord);
        fixture.clock.advance(1234 - (fixture.clock.monotonicMs() - shown));
        pressEnterHandledAfter(fixture, window.inputLine(), stall);
        QCOMPARE(session.questionClock.lastMoment() - session.questionClock.questionStart(), 1234);
        QCOMPARE(announced(window.transcript()), 1230);
    }

    // A word typed before its question could be seen, handled once it is: the answer
    // counts, timed to its handling, and sets no record.
    void aWordTypedBeforeItsFirstFrameSetsNoRecord_data()
    {
        QTest::addColumn<bool>("beforeTheQuestion"); // else after it was written, before its frame
        QTest::newRow("before the question was written") << true;
        QTest::newRow("after it was written, before its first frame") << false;
    }

    void aWordTypedBeforeItsFirstFrameSetsNoRecord()
    {
        QFETCH(bool, beforeTheQuestion);
        WindowFixture fixture;
        MainWindow& window = startShown(fixture);
        const GameSession& session = window.game().session();
        typeWord(fixture, window.inputLine(), QStringLiteral("кот"));
        quint64 early = stampAt(fixture.clock.monotonicMs());
        fixture.clock.advance(500);
        const qint64 written = fixture.clock.monotonicMs();
        if (!beforeTheQuestion)
            early = stampAt(written + 20);
        askAndShow(fixture, fixture.questionDelay());
        fixture.clock.advance(200);
        const QString word = session.currentWord;
        window.inputLine().setText(word);
        sendKey(window.inputLine(), QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"), early);
        QCOMPARE(announced(window.transcript()), 200);
        QCOMPARE(session.streak, 1);
        QCOMPARE(window.game().records().recordFor(int(word.size())), RecordTable::NoRecord);
    }

    // A key with a stamp of someone's choosing (any client of the display may send one)
    // among the player's own keys: neither a stray key nor a forged Enter times the answer
    // earlier than the player typed it, and no record is set that was not typed.
    void aForgedStampAmongRealKeysBendsNoAnswer_data()
    {
        QTest::addColumn<qint64>("stampOffset");
        QTest::addColumn<bool>("forgedEnter"); // else a Shift while the word is typed
        QTest::addColumn<qint64>("shift"); // the forged stamp from the true one at its sending
        QTest::addColumn<bool>("equalToTheLastLetter");
        QTest::addColumn<int>("expected"); // the time announced
        QTest::addColumn<bool>("record");
        const QList<std::pair<QByteArray, qint64>> clocks {
            { "", StampOffset },
            // The stamps pass 2^32 while the word is typed.
            { ", stamps wrapping at 32 bits", 0x1'0000'0000LL - 1'000'000 - 4'000 },
        };
        for (const auto& [clock, offset] : clocks) {
            // The row's name lives as long as the call that names the row.
            const auto row = [&clock](const char* name) { return QByteArray(name + clock); };
            // The player's answer goes down 12.03 s after the question and is handled after
            // a stall of 1.5 s.
            QTest::newRow(row("a Shift stamped 10 s ahead"))
                << offset << false << qint64(10'000) << false << 12'030 << true;
            QTest::newRow(row("a Shift stamped 3 s behind"))
                << offset << false << qint64(-3'000) << false << 12'030 << true;
            QTest::newRow(row("a Shift stamped as the letter before"))
                << offset << false << qint64(0) << true << 12'030 << true;
            QTest::newRow(row("a Shift stamped 20 days away"))
                << offset << false << qint64(20LL * 24 * 3600 * 1000) << false << 12'030 << true;
            QTest::newRow(row("a Shift stamped 2^31 ms away"))
                << offset << false << qint64(0x8000'0000LL) << false << 12'030 << true;
            // The word is typed 2.9 s after the question; an Enter that the player did not
            // press is handled at 3.03 s: the time is its handling.
            QTest::newRow(row("an Enter stamped 2.92 s behind"))
                << offset << true << qint64(-2'920) << false << 3'030 << true;
            QTest::newRow(row("an Enter stamped as the last letter"))
                << offset << true << qint64(0) << true << 3'030 << true;
            QTest::newRow(row("an Enter stamped 10 s ahead"))
                << offset << true << qint64(10'000) << false << 3'030 << true;
        }
    }

    void aForgedStampAmongRealKeysBendsNoAnswer()
    {
        QFETCH(qint64, stampOffset);
        QFETCH(bool, forgedEnter);
        QFETCH(qint64, shift);
        QFETCH(bool, equalToTheLastLetter);
        QFETCH(int, expected);
        QFETCH(bool, record);
        s_stampOffset = stampOffset;
        WindowFixture fixture;
        MainWindow& window = startShown(fixture);
        InputLine& input = window.inputLine();
        // The player's own keys teach the clock first.
        typeWord(fixture, input, QStringLiteral("!пауз"));
        input.clear();
        askAndShow(fixture, fixture.questionDelay());
        const qint64 shown = fixture.clock.monotonicMs();
        const GameSession& session = window.game().session();
        const QString word = session.currentWord;
        // typeWord leaves 30 ms after each letter.
        const auto forge = [&](int key, const QString& text, qint64 lastLetter) {
            const quint64 stamp = equalToTheLastLetter
                ? stampAt(lastLetter)
                : stampAt(fixture.clock.monotonicMs()) + quint64(shift);
            sendKey(input, QEvent::KeyPress, key, text, quint32(stamp) == 0 ? 1 : stamp);
        };
        if (forgedEnter) {
            fixture.clock.advance(2'900);
            typeWord(fixture, input, word);
            fixture.clock.advance(shown + 3'030 - fixture.clock.monotonicMs());
            forge(Qt::Key_Return, QStringLiteral("\r"), shown + 2'900 + 30 * (word.size() - 1));
        } else {
            fixture.clock.advance(11'000);
            typeWord(fixture, input, word.left(1));
            forge(Qt::Key_Shift, QString(), fixture.clock.monotonicMs() - 30);
            typeWord(fixture, input, word.mid(1));
            fixture.clock.advance(shown + 12'030 - fixture.clock.monotonicMs());
            pressEnterHandledAfter(fixture, input, 1'500);
        }
        QCOMPARE(announced(window.transcript()), expected);
        QCOMPARE(session.streak, 1);
        QCOMPARE(
            window.game().records().recordFor(int(word.size())), record ? expected : RecordTable::NoRecord);
    }

    void aKeyWithoutStampIsTimedWhenHandled()
    {
        WindowFixture fixture;
        MainWindow& window = startShown(fixture);
        askAndShow(fixture, fixture.questionDelay());
        const GameSession& session = window.game().session();
        typeWord(fixture, window.inputLine(), session.currentWord);
        fixture.clock.advance(910);
        sendKey(window.inputLine(), QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"), 0);
        QCOMPARE(announced(window.transcript()), 1000);
    }

    void pauseAndResumeAreTimedToTheirKeys()
    {
        WindowFixture fixture;
        MainWindow& window = startShown(fixture);
        askAndShow(fixture, fixture.questionDelay());
        const GameSession& session = window.game().session();
        InputLine& input = window.inputLine();
        // 700 ms after the question "!пауза" goes down; handled 2 s later.
        typeWord(fixture, input, QStringLiteral("!пауза"));
        fixture.clock.advance(700 - 6 * 30);
        pressEnterHandledAfter(fixture, input, 2000);
        QVERIFY(session.paused);
        QCOMPARE(session.questionClock.pauseCarryOver(), 700);
        // Paused for a minute; "!продолжим" handled 1.5 s after its key.
        fixture.clock.advance(60'000);
        typeWord(fixture, input, QStringLiteral("!продолжим"));
        const qint64 resumed = fixture.clock.monotonicMs();
        pressEnterHandledAfter(fixture, input, 1500);
        QVERIFY(!session.paused);
        QCOMPARE(session.questionClock.questionStart(), resumed);
        // The answer 400 ms after the resume's key: 0.7 + 0.4 s in all.
        typeWord(fixture, input, session.currentWord);
        fixture.clock.advance(400 - (fixture.clock.monotonicMs() - resumed));
        pressEnterHandledAfter(fixture, input, 0);
        QCOMPARE(announced(window.transcript()), 1100);
    }

    // The Enter key's own moment against the 20 s time-out decides, whatever a stalled
    // program handles first: a key before it answers the question it replaced.
    void aKeyCountsByWhenItWentDownAgainstTheTimeOut_data()
    {
        QTest::addColumn<int>("fromTimeOut");
        QTest::addColumn<int>("stall");
        QTest::addColumn<bool>("counts");
        QTest::newRow("100 ms before, the time-out handled first after a stall") << -100 << 1500 << true;
        QTest::newRow("50 ms after: a wrong line") << 50 << 0 << false;
    }

    void aKeyCountsByWhenItWentDownAgainstTheTimeOut()
    {
        QFETCH(int, fromTimeOut);
        QFETCH(int, stall);
        QFETCH(bool, counts);
        WindowFixture fixture;
        MainWindow& window = startShown(fixture);
        askAndShow(fixture, fixture.questionDelay());
        const GameSession& session = window.game().session();
        const QString word = session.currentWord;
        const qint64 shown = fixture.clock.monotonicMs();
        InputLine& input = window.inputLine();
        typeWord(fixture, input, word);
        fixture.clock.advance(20'000 - 40 + fromTimeOut - (fixture.clock.monotonicMs() - shown));
        const quint64 stamp = stampAt(fixture.clock.monotonicMs());
        fixture.clock.advance(stall);
        fixture.answerTimeout().fire();
        QVERIFY(session.currentWord != word);
        sendKey(input, QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"), stamp);
        if (counts) {
            QCOMPARE(announced(window.transcript()), 20'000 - 40 + fromTimeOut);
            QVERIFY(!session.hasOpenQuestion());
            QCOMPARE(session.streak, 1);
            QVERIFY(!window.game().answerTimeoutTimer().isArmed());
            QVERIFY(window.game().questionDelayTimer().isArmed());
        } else {
            QCOMPARE(announced(window.transcript()), -1);
            QVERIFY(session.hasOpenQuestion());
            QVERIFY(window.game().answerTimeoutTimer().isArmed());
        }
    }

    void aPauseBeforeThePaintKeepsTheStart()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        fixture.questionDelay().fire(); // never painted: the window is not shown
        const GameSession& session = window.game().session();
        const qint64 start = session.questionClock.questionStart();
        fixture.clock.advance(500);
        submit(&window.inputLine(), QStringLiteral("!пауза"));
        QCOMPARE(session.questionClock.pauseCarryOver(), 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        QCOMPARE(session.questionClock.questionStart(), start);
    }
};

QTEST_MAIN(TestAnswerTiming)
#include "tst_answertiming.moc"
