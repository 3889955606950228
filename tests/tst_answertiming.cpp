#include "WindowFixture.h"
#include "WindowHelpers.h"
#include "core/game/GameController.h"
#include "ui/chat/InputLine.h"
#include "ui/window/MainWindow.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTest>

// An answer is timed from the moment its question is first on screen to the
// moment the Enter key went down, so that the program's own delays are not the
// player's.
class TestAnswerTiming : public QObject
{
    Q_OBJECT

private:
    static qint64 monotonicNow()
    {
        QElapsedTimer now;
        now.start();
        return now.msecsSinceReference();
    }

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

    static void pressEnterAt(InputLine& input, quint64 timestamp)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        press.setTimestamp(timestamp);
        QApplication::sendEvent(&input, &press);
    }

private Q_SLOTS:
    void keyAge_data()
    {
        QTest::addColumn<quint64>("timestamp");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("age");
        QTest::newRow("a key 300 ms old") << quint64(1'000'000) << qint64(1'000'300) << qint64(300);
        QTest::newRow("a key a second old") << quint64(1'000'000) << qint64(1'001'000) << qint64(1000);
        QTest::newRow("no timestamp") << quint64(0) << qint64(1'000'300) << qint64(0);
        QTest::newRow("another clock: 5 s apart") << quint64(1'000'000) << qint64(1'005'000) << qint64(0);
        QTest::newRow("another clock: ahead") << quint64(9'000'000) << qint64(1'000'000) << qint64(0);
        QTest::newRow("a coarse clock a little ahead")
            << quint64(1'000'002) << qint64(1'000'000) << qint64(0);
        QTest::newRow("32-bit server time that wrapped")
            << quint64(0xFFFF'FF00u) << qint64(0x1'0000'0000LL + 44) << qint64(300);
    }

    void keyAge()
    {
        QFETCH(quint64, timestamp);
        QFETCH(qint64, now);
        QFETCH(qint64, age);
        QCOMPARE(InputLine::keyAge(timestamp, now), age);
    }

    void theAnswerIsTimedToItsKeyAndTheQuestionToItsPaint()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        submit(&window.inputLine(), QStringLiteral("!поехали"));

        // The question is written at 10 000 ms; it is on screen 40 ms later.
        fixture.clock.advance(10'000 - fixture.clock.monotonicMs());
        fixture.questionDelay().fire();
        const GameSession& session = window.game().session();
        QCOMPARE(session.questionStart, 10'000);
        fixture.clock.advance(40);
        QTRY_COMPARE(session.questionStart, 10'040);

        // Enter went down 1 s after the paint; the program handles it 300 ms later still.
        fixture.clock.advance(1300);
        window.inputLine().setText(session.currentWord);
        pressEnterAt(window.inputLine(), quint64(monotonicNow() - 300));
        const int time = announced(window.transcript());
        // 1000 ms, less what passed between the key's stamp and its handling here.
        QVERIFY2(time <= 1000 && time >= 700, qPrintable(QString::number(time)));

        // A key whose stamp comes from another clock is timed when it is handled.
        fixture.questionDelay().fire();
        QTRY_COMPARE(session.questionStart, fixture.clock.monotonicMs());
        fixture.clock.advance(2500);
        window.inputLine().setText(session.currentWord);
        pressEnterAt(window.inputLine(), quint64(monotonicNow() - 60'000));
        QCOMPARE(announced(window.transcript()), 2500);
    }

    void aKeyOlderThanItsQuestionIsTimedWhenHandled()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        fixture.questionDelay().fire();
        const GameSession& session = window.game().session();
        QTRY_COMPARE(session.questionStart, fixture.clock.monotonicMs());
        fixture.clock.advance(200);
        window.inputLine().setText(session.currentWord);
        // Typed 900 ms ago, before the question was there: no time below the real one.
        pressEnterAt(window.inputLine(), quint64(monotonicNow() - 900));
        QCOMPARE(announced(window.transcript()), 200);
    }

    void aPauseBeforeThePaintKeepsTheStart()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        fixture.questionDelay().fire(); // never painted: the window is not shown
        const GameSession& session = window.game().session();
        const qint64 start = session.questionStart;
        fixture.clock.advance(500);
        submit(&window.inputLine(), QStringLiteral("!пауза"));
        QCOMPARE(session.pauseCarryOver, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        QCOMPARE(session.questionStart, start);
    }
};

QTEST_MAIN(TestAnswerTiming)
#include "tst_answertiming.moc"
