#include "GameFixture.h"
#include "core/game/KeyMoments.h"
#include "core/game/QuestionClock.h"

#include <QTest>

// The key clock (when a key went down, by the window system's stamp) and the question's
// time (shown, runs out, answered) at their edges, on plain moments of the game's clock.
class TestKeyClock : public QObject
{
    Q_OBJECT

private:
    // The window system's clock: this far from the game's, modulo 2^32 as X11 has it.
    struct StampClock
    {
        qint64 offset;
        quint64 at(qint64 gameMoment) const
        {
            const quint32 stamp = quint32(quint64(gameMoment + offset));
            return stamp == 0 ? 1 : stamp;
        }
    };

    // Real keys, each handled a little after it went down (0 to 2 ms: the median 1 ms).
    struct Typist
    {
        KeyMoments& moments;
        StampClock stamps;
        qint64 now;
        quint64 lastStamp = 0;
        int typed = 0;

        std::optional<qint64> key(qint64 late = -1)
        {
            static constexpr int Jitter[] = { 0, 1, 2, 1, 0 };
            const qint64 handling = late >= 0 ? late : Jitter[typed % 5];
            ++typed;
            lastStamp = stamps.at(now);
            const std::optional<qint64> moment = moments.momentOf(lastStamp, now + handling);
            now += handling;
            return moment;
        }
        void type(int keys)
        {
            for (int i = 0; i < keys; ++i) {
                key();
                now += 60;
            }
        }
    };

    static QList<std::pair<QByteArray, StampClock>> stampClocks()
    {
        return {
            { "stamps 7000 s ahead", { 7'000'000 } },
            { "stamps 400 s behind", { -400'000 } },
            // The stamps pass 2^32 while the keys are typed.
            { "stamps wrapping at 32 bits", { 0x1'0000'0000LL - 1'000'000 - 3'000 } },
        };
    }

private Q_SLOTS:
    // After keys that agree, a key handled late by a stall is placed where it went down.
    void aLateKeyIsPlacedWhereItWentDown_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("stall");
        for (const auto& [name, clock] : stampClocks()) {
            for (const qint64 stall : { 0, 300, 1500, 5000, 60'000 })
                QTest::newRow(
                    QByteArray(name + ", handled " + QByteArray::number(stall) + " ms late").constData())
                    << clock.offset << stall;
        }
    }

    void aLateKeyIsPlacedWhereItWentDown()
    {
        QFETCH(qint64, offset);
        QFETCH(qint64, stall);
        KeyMoments moments;
        Typist typist { moments, { offset }, 1'000'000 };
        typist.type(40);
        const qint64 down = typist.now;
        const std::optional<qint64> moment = typist.key(stall);
        QVERIFY(moment.has_value());
        // Placed by the median of the keys' handling: never before the key, at most 2 ms after.
        QVERIFY2(*moment >= down && *moment <= down + 2, qPrintable(QString::number(*moment - down)));
    }

    void withoutAgreementEveryKeyIsHandledWhenItIsHandled()
    {
        KeyMoments moments;
        QVERIFY(!moments.momentOf(0, 5000)); // no stamp: no moment
        QCOMPARE(moments.momentOf(5000, 1000).value(), 1000); // the first key alone
        QCOMPARE(moments.momentOf(6000, 2000).value(), 2000); // two: not yet three that agree
        QVERIFY(!moments.offset());
        QCOMPARE(moments.momentOf(7000, 3000).value(), 3000);
        QVERIFY(moments.offset());
        QCOMPARE(moments.momentOf(8000, 5500).value(), 4000); // now a key 1.5 s late is placed
    }

    // Every kind of forged stamp, sent among real keys: it is placed at its handling (or,
    // where it can be told from no stall, as the stall would place it), the offset does not
    // move, and the real key handled late after it is placed as well as before.
    void aForgedStampBendsNothing_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("shift"); // the forged stamp from the real one at its handling
        QTest::addColumn<bool>("equalToTheKeyBefore");
        QTest::addColumn<qint64>("sentAfter"); // ms after the key before was handled
        QTest::addColumn<qint64>("placedBefore"); // the moment given, before the handling
        struct Forged
        {
            const char* name;
            qint64 shift;
            bool equal;
            qint64 sentAfter;
            qint64 placedBefore;
        };
        const Forged forged[] = {
            { "ahead 10 s (a stray Shift)", 10'000, false, 500, 0 },
            { "ahead 30 ms", 30, false, 500, 0 },
            { "ahead 2^31 - 1 ms", 0x7FFF'FFFF, false, 500, 0 },
            { "behind 3 s, before the keys handled ahead of it", -3'000, false, 500, 0 },
            { "behind 3 s, sent right after the key before", -3'000, false, 20, 0 },
            { "behind 2^31 ms", -0x8000'0000LL, false, 500, 0 },
            { "behind 20 days", -20LL * 24 * 3600 * 1000, false, 500, 0 },
            { "equal to the key before, sent 2 s later", 0, true, 2'000, 0 },
            { "equal to its own handling", 0, false, 2'000, 0 },
            // Stamped after the key before was handled: the same as a stall that began
            // after that key; placed where it says, never before that key's handling.
            { "behind 1.5 s, after the key before was handled", -1'500, false, 2'000, 1'500 },
        };
        for (const auto& [clockName, clock] : stampClocks()) {
            for (const Forged& f : forged)
                QTest::newRow(QByteArray(clockName + ", " + f.name).constData())
                    << clock.offset << f.shift << f.equal << f.sentAfter << f.placedBefore;
        }
    }

    void aForgedStampBendsNothing()
    {
        QFETCH(qint64, offset);
        QFETCH(qint64, shift);
        QFETCH(bool, equalToTheKeyBefore);
        QFETCH(qint64, sentAfter);
        QFETCH(qint64, placedBefore);
        KeyMoments moments;
        Typist typist { moments, { offset }, 1'000'000 };
        typist.type(40);
        const std::optional<quint32> learnt = moments.offset();
        QVERIFY(learnt.has_value());
        typist.key(); // the key before, handled at once
        typist.now += sentAfter;
        const quint64 forged
            = equalToTheKeyBefore ? typist.lastStamp : typist.stamps.at(typist.now) + quint64(shift);
        const qint64 placed = moments.momentOf(quint32(forged) == 0 ? 1 : forged, typist.now).value();
        // As the keys' median handling places it: up to 2 ms after where it says.
        QVERIFY2(placed >= typist.now - placedBefore
                && placed <= std::min(typist.now, typist.now - placedBefore + 2),
            qPrintable(QString::number(typist.now - placed)));
        QCOMPARE(moments.offset(), learnt);
        // The real keys go on; one handled 1.5 s late is placed where it went down.
        typist.now += 100;
        typist.type(3);
        const qint64 down = typist.now;
        const std::optional<qint64> moment = typist.key(1500);
        QVERIFY(*moment >= down && *moment <= down + 2);
        QCOMPARE(moments.offset(), learnt);
    }

    void aForgedKeyFirstIsOutvoted()
    {
        KeyMoments moments;
        Typist typist { moments, { 7'000'000 }, 1'000'000 };
        QCOMPARE(moments.momentOf(typist.stamps.at(typist.now) + 10'000, typist.now), typist.now);
        typist.now += 100;
        typist.type(5);
        const qint64 down = typist.now;
        const qint64 moment = typist.key(1500).value();
        QVERIFY(moment >= down && moment <= down + 2);
    }

    // Keys handled one after another after a stall at the start: each went down at a
    // different distance from its handling, so they agree on no offset, and none is placed
    // earlier than its handling.
    void keysThatAgreeOnNothingPlaceNothing()
    {
        KeyMoments moments;
        Typist typist { moments, { 7'000'000 }, 1'000'000 };
        for (int i = 0; i < 5; ++i) {
            const qint64 handled = typist.now + 800 - 200 * i;
            QCOMPARE(moments.momentOf(typist.stamps.at(typist.now), handled).value(), handled);
            typist.now += 200;
        }
        QVERIFY(!moments.offset());
        const qint64 handled = typist.now + 1500;
        QCOMPARE(moments.momentOf(typist.stamps.at(typist.now), handled).value(), handled);
    }

    // A long run of keys each handled a second late (a program under load) teaches nothing
    // about the offset: the keys after it are placed as well as before.
    void lateKeysTeachNothing()
    {
        KeyMoments moments;
        Typist typist { moments, { 7'000'000 }, 1'000'000 };
        typist.type(40);
        const std::optional<quint32> learnt = moments.offset();
        for (int i = 0; i < 200; ++i) {
            typist.key(1000);
            typist.now -= 1000 - 60;
        }
        QCOMPARE(moments.offset(), learnt);
        typist.now += 1000;
        typist.type(3);
        const qint64 down = typist.now;
        const qint64 moment = typist.key(1500).value();
        QVERIFY(moment >= down && moment <= down + 2);
    }

    void aLongRunOfKeysOnAnotherClockIsLearntAgain()
    {
        KeyMoments moments;
        Typist typist { moments, { 7'000'000 }, 1'000'000 };
        typist.type(40);
        // The stamps come from a clock 5 s further on now: a window's worth of keys is
        // handled when handled, then the new clock is learnt.
        typist.stamps.offset += 5'000;
        typist.type(KeyMoments::WindowKeys);
        typist.type(4);
        const qint64 down = typist.now;
        const qint64 moment = typist.key(1500).value();
        QVERIFY(moment >= down && moment <= down + 2);
    }

    void anOffsetLearntLongAgoStillHolds()
    {
        KeyMoments moments;
        qint64 now = 50'000;
        for (int i = 0; i < 1000; ++i, now += 50)
            moments.observe(quint64(now + 123), now);
        QCOMPARE(moments.momentOf(quint64(now + 123), now + 2000).value(), now);
        now += 5000;
        QCOMPARE(moments.momentOf(quint64(now + 123), now + 1500).value(), now);
    }

    // The question written at 1000, its first frame at 1040, its time-out of 20 s armed when
    // it was written: due at 21000.
    void theQuestionsEdges_data()
    {
        QTest::addColumn<qint64>("moment");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("runOut"); // a time-out handled at that moment ends it
        QTest::newRow("1 ms before the first frame") << qint64(1039) << false << false;
        QTest::newRow("the first frame") << qint64(1040) << true << false;
        QTest::newRow("1 ms before the time-out") << qint64(20'999) << true << false;
        QTest::newRow("exactly at the time-out") << qint64(21'000) << false << true;
        QTest::newRow("after the time-out") << qint64(25'000) << false << true;
    }

    void theQuestionsEdges()
    {
        QFETCH(qint64, moment);
        QFETCH(bool, open);
        QFETCH(bool, runOut);
        QuestionClock clock;
        const quint64 mark = clock.written(1000);
        clock.armTimeout(20'000, true, 1000);
        clock.shown(mark, 1040);
        QCOMPARE(clock.questionStart(), 1040);
        QCOMPARE(clock.timeoutDue().value_or(-1), 21'000);
        QCOMPARE(clock.wasOpenAt(moment), open);
        QCOMPARE(clock.hasRunOut(moment), runOut);
    }

    void aTimeOutThatGoesOnComesAWholeIntervalLater_data()
    {
        QTest::addColumn<qint64>("handled");
        QTest::addColumn<qint64>("nextDue");
        QTest::newRow("handled exactly when due") << qint64(21'000) << qint64(41'000);
        QTest::newRow("handled 1 ms early") << qint64(20'999) << qint64(21'000);
        QTest::newRow("handled 3 s late") << qint64(24'000) << qint64(41'000);
        QTest::newRow("handled an interval and more late") << qint64(45'000) << qint64(61'000);
    }

    void aTimeOutThatGoesOnComesAWholeIntervalLater()
    {
        QFETCH(qint64, handled);
        QFETCH(qint64, nextDue);
        QuestionClock clock;
        clock.written(1000);
        clock.armTimeout(20'000, true, 1000);
        clock.written(handled);
        clock.armTimeout(20'000, false, handled);
        QCOMPARE(clock.timeoutDue().value_or(-1), nextDue);
    }

    // Whether an answer may set a record: only when its Enter came at or after the
    // question's first frame.
    void aRecordNeedsTheWordOnScreen_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<qint64>("enter"); // -1: a key without a moment
        QTest::addColumn<qint64>("handled");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<bool>("mayRecord");
        QTest::newRow("the Enter 1 ms before the first frame, handled after it")
            << true << qint64(1039) << qint64(1300) << 260 << false;
        QTest::newRow("the Enter at the first frame") << true << qint64(1040) << qint64(1300) << 0 << true;
        QTest::newRow("the Enter before the question was written")
            << true << qint64(900) << qint64(1300) << 260 << false;
        QTest::newRow("no key moment, handled after the first frame")
            << true << qint64(-1) << qint64(1300) << 260 << true;
        QTest::newRow("handled before the first frame") << false << qint64(-1) << qint64(1030) << 30 << false;
        QTest::newRow("the Enter after its handling: its handling")
            << true << qint64(1400) << qint64(1300) << 260 << true;
    }

    void aRecordNeedsTheWordOnScreen()
    {
        QFETCH(bool, shown);
        QFETCH(qint64, enter);
        QFETCH(qint64, handled);
        QFETCH(int, elapsed);
        QFETCH(bool, mayRecord);
        QuestionClock clock;
        const quint64 mark = clock.written(1000);
        if (shown)
            clock.shown(mark, 1040);
        const QuestionClock::Answer answer
            = clock.answer(enter < 0 ? std::nullopt : std::optional<qint64>(enter), handled);
        QCOMPARE(answer.elapsed, elapsed);
        QCOMPARE(answer.mayRecord, mayRecord);
    }

    void aFrameAfterAPauseKeepsTheStartButCountsAsShown()
    {
        QuestionClock clock;
        const quint64 mark = clock.written(1000);
        clock.pause(std::nullopt, 1500);
        QCOMPARE(clock.pauseCarryOver(), 500);
        clock.shown(mark, 1600);
        QCOMPARE(clock.questionStart(), 1000);
        QCOMPARE(clock.firstFrame().value_or(-1), 1600);
        clock.resume(std::nullopt, 9000);
        const QuestionClock::Answer answer = clock.answer(9300, 9400);
        QCOMPARE(answer.elapsed, 800);
        QVERIFY(answer.mayRecord);
        // The frame of an earlier question moves nothing.
        const quint64 next = clock.written(10'000);
        clock.shown(mark, 10'040);
        QCOMPARE(clock.questionStart(), 10'000);
        QVERIFY(!clock.firstFrame());
        clock.shown(next, 10'050);
        QCOMPARE(clock.questionStart(), 10'050);
    }

    // The game at the time-out's edges: the Enter key's own moment decides against the
    // moment the time-out was due, whenever each is handled.
    void theGameAtTheTimeOut_data()
    {
        QTest::addColumn<qint64>("timeOutHandled"); // from when it was due
        QTest::addColumn<qint64>("enter"); // from when the time-out was due
        QTest::addColumn<bool>("answers");
        QTest::newRow("handled exactly when due, the key 1 ms before") << qint64(0) << qint64(-1) << true;
        QTest::newRow("handled exactly when due, the key exactly at it") << qint64(0) << qint64(0) << false;
        QTest::newRow("handled 2 s late, the key 1 ms before") << qint64(2000) << qint64(-1) << true;
        QTest::newRow("handled 2 s late, the key exactly at it") << qint64(2000) << qint64(0) << false;
        QTest::newRow("handled 1 ms early: not run out, nothing kept") << qint64(-1) << qint64(-2) << false;
    }

    void theGameAtTheTimeOut()
    {
        QFETCH(qint64, timeOutHandled);
        QFETCH(qint64, enter);
        QFETCH(bool, answers);
        GameFixture fixture(QByteArray("кот\nпёс\n"));
        fixture.loadDictionary();
        fixture.ask();
        const QString word = fixture.game.session().currentWord;
        const qint64 due = fixture.clock.monotonicMs() + 20'000;
        QCOMPARE(fixture.game.session().questionClock.timeoutDue().value_or(-1), due);
        fixture.clock.advance(20'000 + timeOutHandled);
        fixture.answerTimeout().fire();
        QVERIFY(fixture.game.session().currentWord != word);
        fixture.clock.advance(300);
        runHandler(fixture.dialogs, [&] { fixture.game.submitLine(word, due + enter); });
        QCOMPARE(fixture.game.session().streak, answers ? 1 : 0);
        QCOMPARE(fixture.game.records().recordFor(3), answers ? int(20'000 + enter) : RecordTable::NoRecord);
        QCOMPARE(fixture.game.session().hasOpenQuestion(), !answers);
    }
};

QTEST_GUILESS_MAIN(TestKeyClock)
#include "tst_keyclock.moc"
