#include "toolkit/Failure.h"
#include "toolkit/GameTimer.h"
#include "toolkit/TextRules.h"
#include "toolkit/WholeNumber.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

// The game timer's rules, the whole-number conversion and the text rules.
class TestToolkit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timerExpiresEveryIntervalAndStaysArmed()
    {
        GameTimer timer(2000);
        QSignalSpy expired(&timer, &GameTimer::expired);
        timer.setInterval(30);
        QVERIFY(!timer.isArmed());
        QTest::qWait(60);
        QCOMPARE(expired.count(), 0); // a disarmed timer never expires
        timer.arm();
        QVERIFY(expired.wait(500));
        QVERIFY(expired.wait(500));
        QVERIFY(timer.isArmed());
        timer.disarm();
        const int count = int(expired.count());
        QTest::qWait(80);
        QCOMPARE(expired.count(), count);
    }

    void whatRestartsTheCount_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("restarts");
        // QTimer::start and QTimer::setInterval would restart the count in the first two rows.
        QTest::newRow("arming an armed timer") << "arm" << false;
        QTest::newRow("the same interval") << "same" << false;
        QTest::newRow("a new interval") << "new" << true;
    }

    void whatRestartsTheCount()
    {
        QFETCH(QString, action);
        QFETCH(bool, restarts);
        GameTimer timer(200);
        QSignalSpy expired(&timer, &GameTimer::expired);
        QElapsedTimer clock;
        clock.start();
        timer.arm();
        QTest::qWait(120);
        if (action == u"arm")
            timer.arm();
        else
            timer.setInterval(action == u"same" ? 200 : 201);
        QVERIFY(expired.wait(500));
        if (restarts)
            QVERIFY2(clock.elapsed() >= 315, qPrintable(QString::number(clock.elapsed())));
        else
            QVERIFY2(clock.elapsed() < 310, qPrintable(QString::number(clock.elapsed())));
    }

    void zeroIntervalNeverExpires()
    {
        GameTimer timer(0);
        QSignalSpy expired(&timer, &GameTimer::expired);
        timer.arm();
        QTest::qWait(50);
        QCOMPARE(expired.count(), 0);
        QVERIFY(timer.isArmed());
        timer.setInterval(20); // armed with a real interval it counts from now
        QVERIFY(expired.wait(500));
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
    }

    void wholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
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

    void trimRemovesSpacesAndControlCharacters()
    {
        QCOMPARE(TextRules::trim(QStringLiteral("\t \x01 !пауза \r\n")), QStringLiteral("!пауза"));
        QCOMPARE(TextRules::trim(QStringLiteral("   ")), QString());
        QCOMPARE(TextRules::trim(QStringLiteral(" a b ")), QStringLiteral("a b"));
        QCOMPARE(TextRules::trim(QString(QChar(0x00A0)) + u'x'), QString(QChar(0x00A0)) + u'x');
    }

    void upperCaseCoversCyrillic()
    {
        QCOMPARE(TextRules::upper(QStringLiteral("!поехали ёж")), QStringLiteral("!ПОЕХАЛИ ЁЖ"));
        QCOMPARE(TextRules::lower(QStringLiteral("КОТ Ёж")), QStringLiteral("кот ёж"));
    }
};

QTEST_GUILESS_MAIN(TestToolkit)
#include "tst_toolkit.moc"
