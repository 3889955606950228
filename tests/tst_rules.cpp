/*
 * Drives the timer, number, text and file decoding rules with fixed inputs and compares exact
 * results. The timer tests go through SteppedTimer: the test calls fire() on a fake engine, reads
 * the engine's starts, running and interval, and counts GameTimer::expired with a signal spy, so
 * no real time has to pass. The number tests hold parse and convert to the same answers, and the
 * handler test throws inside runHandler and reads the dialog's messages. Functions ending in _data
 * supply rows for the slot of the same name.
 */
#include "FakeServices.h"
#include "core/platform/Failure.h"
#include "core/platform/GameTimer.h"
#include "core/platform/HandlerGuard.h"
#include "core/text/FileText.h"
#include "core/text/LineSplitter.h"
#include "core/text/TextRules.h"
#include "core/text/WholeNumber.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <stdexcept>

namespace {
// A game timer on an engine the test steps by hand; the engine is the timer's child.
struct SteppedTimer
{
    explicit SteppedTimer(quint32 interval)
        : timer(interval, timers.createEngine(nullptr))
    {
    }
    FakeTimerEngine& engine() { return timers.engine(0); }

    // Declaration order matters. The timer is built from an engine that timers creates, and the
    // spy needs a timer that exists. Destruction runs backwards, so the spy goes first and timers
    // last.
    FakeTimers timers;
    GameTimer timer;
    QSignalSpy expired { &timer, &GameTimer::expired };
};
} // namespace

// The game timer's rules, whole numbers, the text rules and how text files are read.
class TestRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timerExpiresOnEveryTickWhileArmed()
    {
        SteppedTimer stepped(2000);
        FakeTimerEngine& engine = stepped.engine();
        QCOMPARE(engine.parent(), &stepped.timer);
        QVERIFY(!stepped.timer.isArmed());
        QVERIFY(!engine.running); // a new timer is disarmed
        engine.fire();
        QCOMPARE(stepped.expired.count(), 0);

        stepped.timer.arm();
        QVERIFY(engine.running);
        QCOMPARE(engine.interval, 2000);
        engine.fire();
        engine.fire();
        QCOMPARE(stepped.expired.count(), 2);
        QVERIFY(stepped.timer.isArmed()); // it stays armed after each expiry
        QVERIFY(engine.running);
        QCOMPARE(engine.starts, 1); // and an expiry does not restart the count

        stepped.timer.disarm();
        QVERIFY(!stepped.timer.isArmed());
        QVERIFY(!engine.running);
        engine.fire();
        QCOMPARE(stepped.expired.count(), 2);
    }

    void whatRestartsTheCount_data()
    {
        // armed is both the state before the action and the one expected after it. starts includes
        // the first arming, so 1 in an armed row means the action did not restart the engine.
        QTest::addColumn<bool>("armed");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("starts");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("interval");
        // QTimer::start and QTimer::setInterval would restart the count in the first two rows.
        QTest::newRow("arming an armed timer") << true << "arm" << 1 << true << 200;
        QTest::newRow("the same interval") << true << "200" << 1 << true << 200;
        QTest::newRow("a new interval") << true << "201" << 2 << true << 201;
        // A disarmed timer keeps the new interval to itself: the engine was never started and
        // still holds 0.
        QTest::newRow("a new interval, disarmed") << false << "201" << 0 << false << 0;
        // The timer stays armed while its engine stops. Nothing is started, so the engine keeps
        // the old 200.
        QTest::newRow("interval 0 stops the count") << true << "0" << 1 << false << 200;
        // Disarming stops the engine, so the second arm is a real start: 1 + 1 = 2.
        QTest::newRow("disarm, then arm again") << true << "rearm" << 2 << true << 200;
    }

    void whatRestartsTheCount()
    {
        QFETCH(bool, armed);
        QFETCH(QString, action);
        QFETCH(int, starts);
        QFETCH(bool, running);
        QFETCH(int, interval);
        SteppedTimer stepped(200);
        if (armed)
            stepped.timer.arm();
        if (action == u"arm") {
            stepped.timer.arm();
        } else if (action == u"rearm") {
            stepped.timer.disarm();
            stepped.timer.arm();
        } else {
            // action is a number here. toUInt gives 0 for text it cannot read, so a misspelt
            // action word would act as interval 0.
            stepped.timer.setInterval(action.toUInt());
            QCOMPARE(stepped.timer.interval(), action.toUInt());
        }
        QCOMPARE(stepped.engine().starts, starts);
        QCOMPARE(stepped.engine().running, running);
        QCOMPARE(stepped.engine().interval, interval);
        QCOMPARE(stepped.timer.isArmed(), armed);
    }

    void zeroIntervalNeverExpires()
    {
        SteppedTimer stepped(0);
        stepped.timer.arm();
        QVERIFY(stepped.timer.isArmed());
        QVERIFY(!stepped.engine().running);
        stepped.engine().fire();
        QCOMPARE(stepped.expired.count(), 0);
        stepped.timer.setInterval(20); // armed with a real interval it counts from now
        QVERIFY(stepped.engine().running);
        QCOMPARE(stepped.engine().interval, 20);
        stepped.engine().fire();
        QCOMPARE(stepped.expired.count(), 1);
    }

    void aHugeIntervalIsCappedToWhatTheEngineTakes()
    {
        SteppedTimer stepped(std::numeric_limits<quint32>::max());
        stepped.timer.arm();
        // 4294967295 does not fit the engine's int, so the engine gets 2147483647, while the timer
        // goes on reporting the interval it was given.
        QCOMPARE(stepped.engine().interval, std::numeric_limits<int>::max());
        QCOMPARE(stepped.timer.interval(), std::numeric_limits<quint32>::max());
    }

    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "20" << true << 20;
        QTest::newRow("negative") << "-700" << true << -700;
        QTest::newRow("plus") << "+5" << true << 5;
        QTest::newRow("leading zero") << "00" << true << 0;
        QTest::newRow("hex 0x") << "0x0000FF" << true << 255;
        QTest::newRow("hex dollar") << "$ff" << true << 255;
        QTest::newRow("leading blank") << " 7" << true << 7;
        QTest::newRow("trailing blank") << "7 " << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("word") << "yes" << false << 0;
        QTest::newRow("mixed") << "12a" << false << 0;
        QTest::newRow("too large") << "99999999999" << false << 0;
        QTest::newRow("largest") << "2147483647" << true << 2147483647;
        QTest::newRow("sign only") << "-" << false << 0;
        // Hexadecimal fills all 32 bits: a colour of -1 is stored as $FFFFFFFF.
        QTest::newRow("hex all 32 bits") << "$FFFFFFFF" << true << -1;
        QTest::newRow("hex 0x all 32 bits") << "0xFFFFFFFF" << true << -1;
        // Only bit 31 is set, which as a signed int is -2147483648. The next row needs 33 bits and
        // is refused.
        QTest::newRow("hex top bit") << "$80000000" << true << std::numeric_limits<int>::min();
        QTest::newRow("hex beyond 32 bits") << "$100000000" << false << 0;
        // These are the same 32 bits as $FFFFFFFF, but a decimal has to fit a signed int, so the
        // notation decides.
        QTest::newRow("decimal beyond int") << "4294967295" << false << 0;
    }

    void wholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        // parse reports bad text by an empty result, convert by throwing Failure; both are checked
        // on one text so they cannot drift apart.
        const auto parsed = WholeNumber::parse(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(*parsed, value);
            QCOMPARE(WholeNumber::convert(text), value);
        } else {
            try {
                WholeNumber::convert(text);
                QFAIL("no failure");
            } catch (const Failure& failure) {
                QCOMPARE(failure.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
            }
        }
    }

    // A handler's failure is shown in Russian whoever threw it; the handler ends there.
    void aHandlersFailureIsShownInRussian_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        // A Failure's message is shown as it is, hence the English text in this row.
        QTest::newRow("the game's own failure") << 0 << QStringLiteral("'x' is not a valid integer value");
        // bad_alloc derives from std::exception, so it has to be told apart first to get its own
        // text. In the next row the text of what() follows a fixed prefix.
        QTest::newRow("memory ran out") << 1 << QStringLiteral("Не хватает памяти.");
        QTest::newRow("the library's fault")
            << 2 << QStringLiteral("Внутренняя ошибка программы: vector::_M_range_check");
    }

    void aHandlersFailureIsShownInRussian()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        FakeDialogs dialogs;
        bool ranOn = false;
        // runHandler must swallow the exception, or the checks below would not be reached. ranOn
        // stays false because the throw leaves the lambda early.
        runHandler(dialogs, [&] {
            if (kind == 0)
                WholeNumber::convert(QStringLiteral("x"));
            else if (kind == 1)
                throw std::bad_alloc();
            else
                throw std::out_of_range("vector::_M_range_check");
            ranOn = true;
        });
        QVERIFY(!ranOn);
        QCOMPARE(dialogs.messages, QStringList { shown });
    }

    void trimRemovesSpacesAndControlCharacters()
    {
        QCOMPARE(TextRules::trim(QStringLiteral("\t \x01 !пауза \r\n")), QStringLiteral("!пауза"));
        QCOMPARE(TextRules::trim(QStringLiteral("   ")), QString());
        QCOMPARE(TextRules::trim(QStringLiteral(" a b ")), QStringLiteral("a b"));
        // A no-break space stays, where QString::trimmed would remove it.
        QCOMPARE(TextRules::trim(QString(QChar(0x00A0)) + u'x'), QString(QChar(0x00A0)) + u'x');
    }

    void upperCaseCoversCyrillic()
    {
        // ё and Ё lie outside the а-я and А-Я ranges in Unicode, so shifting letters by a fixed
        // offset would miss them.
        QCOMPARE(TextRules::upper(QStringLiteral("!поехали ёж")), QStringLiteral("!ПОЕХАЛИ ЁЖ"));
        QCOMPARE(TextRules::lower(QStringLiteral("КОТ Ёж")), QStringLiteral("кот ёж"));
    }

    // The dictionary tests read their files through the same splitter; these rows are
    // the line ends a dictionary table does not reach: a lone break, mixed ends in one text.
    void lineSplitting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // A break ends a line instead of separating two, so a lone CR LF gives one empty line, not
        // two.
        QTest::newRow("a lone CR LF") << "\r\n" << QStringList { "" };
        QTest::newRow("CR LF LF") << "a\r\n\nb" << QStringList { "a", "", "b" };
        QTest::newRow("every end mixed") << "a\rb\nc\r\nd" << QStringList { "a", "b", "c", "d" };
        QTest::newRow("a break first") << "\na" << QStringList { "", "a" };
        QTest::newRow("only the last break is dropped") << "a\n\n" << QStringList { "a", "" };
        QTest::newRow("line and paragraph separators are text")
            << QStringLiteral("a\u2028b\u2029c") << QStringList { QStringLiteral("a\u2028b\u2029c") };
    }

    void lineSplitting()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(LineSplitter::split(text), lines);
    }

    void eachLineIsAViewIntoTheText()
    {
        // The offsets are distances within text's own buffer, so a copied line would not give
        // them. кот takes 0-2 and CR LF 3-4, so пёс starts at 5; its CR is at 8 and ёж starts at
        // 9.
        const QString text = QStringLiteral("кот\r\nпёс\rёж");
        QList<qsizetype> offsets;
        LineSplitter::forEachLine(
            text, [&](QStringView line) { offsets.append(line.data() - text.constData()); });
        QCOMPARE(offsets, QList<qsizetype>({ 0, 5, 9 }));
    }

    void fileTextDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("cat") << "cat";
        QTest::newRow("UTF-8") << QStringLiteral("ёж").toUtf8() << "ёж";
        QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBF") + QByteArray("x") << "x";
        // "ёж" in Windows-1251 is no valid UTF-8.
        QTest::newRow("Windows-1251") << QByteArray("\xB8\xE6") << "ёж";
        // One byte that is not UTF-8 makes the whole file Windows-1251, UTF-8 sequences included.
        QTest::newRow("mixed bytes read as Windows-1251") << QByteArray("\xD0\xBA \xE6\xE6") << "Рє жж";
        // The last byte alone would start a UTF-8 sequence: the file is still Windows-1251.
        QTest::newRow("Windows-1251 letter last") << QByteArray("cat\xE6") << "catж";
        // Decoding stops at the NUL. The byte E6 behind it is not valid UTF-8 there and would
        // otherwise turn the whole text into Windows-1251. The length 2 keeps the NUL in the
        // array, where the literal alone would end at it.
        QTest::newRow("UTF-8 cut at a NUL")
            << QStringLiteral("ёж").toUtf8() + QByteArray("\0\xE6", 2) << "ёж";
        QTest::newRow("empty") << QByteArray() << "";
    }

    void fileTextDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(FileText::decode(bytes), text);
    }
};

QTEST_GUILESS_MAIN(TestRules)
#include "tst_rules.moc"
