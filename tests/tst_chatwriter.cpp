#include "FakeServices.h"
#include "TestHelpers.h"
#include "console/ChatWriter.h"
#include "console/InputLine.h"
#include "console/Transcript.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

// The transcript writer: line formats, colouring, blank-line rules and following the end.
class TestTranscript : public QObject
{
    Q_OBJECT

private:
    struct Chat
    {
        QWidget window;
        Transcript* transcript = new Transcript(&window);
        InputLine* input = new InputLine(&window);
        FakeClock clock;
        ChatWriter writer { *transcript, *input, clock };
        int scheduled = 0;
        Chat()
        {
            transcript->setGeometry(0, 0, 400, 200);
            input->setGeometry(0, 210, 400, 20);
            writer.setScheduleNextQuestion([this] { ++scheduled; });
        }
    };

private Q_SLOTS:
    void botAndPlayerLineFormats()
    {
        Chat chat;
        chat.writer.sayBotLine(QStringLiteral("привет"), false);
        chat.writer.sayPlayerLine(QStringLiteral("  как дела "));
        chat.writer.sayBotLine(QString(), false);
        chat.writer.sayPlayerLine(QString());
        const QStringList lines = transcriptLines(*chat.transcript);
        QCOMPARE(lines,
            QStringList({ QStringLiteral("[12:34:56] <Lexiquester> привет"),
                QStringLiteral("[12:34:56] <Вы>   как дела "), QStringLiteral("[12:34:56] <Lexiquester> "),
                QStringLiteral("[12:34:56] <Вы> ") }));
        QCOMPARE(lines[2].size(), 25);
        QCOMPARE(lines[3].size(), 16);
    }

    void headerColours_data()
    {
        QTest::addColumn<bool>("bot");
        QTest::newRow("bot") << true;
        QTest::newRow("player") << false;
    }

    void headerColours()
    {
        QFETCH(bool, bot);
        Chat chat;
        chat.writer.setBotColour(0x00FF00); // green, 0x00BBGGRR
        chat.writer.setPlayerColour(0x0000FF); // red
        if (bot)
            chat.writer.sayBotLine(QStringLiteral("текст"), false);
        else
            chat.writer.sayPlayerLine(QStringLiteral("текст"));
        const int nameLength = bot ? 11 : 2;
        const QColor nameColour = bot ? QColor(0, 255, 0) : QColor(255, 0, 0);
        const int lineLength = int(transcriptLines(*chat.transcript)[0].size());
        for (int column = 0; column < lineLength; ++column) {
            const QTextCharFormat format = formatAt(*chat.transcript, 0, column);
            QColor expected = Qt::black;
            bool bold = false;
            if (column < 10) {
                expected = QColor(0x80, 0x80, 0x80);
            } else if (column >= 12 && column < 12 + nameLength) {
                expected = nameColour;
                bold = true;
            }
            QCOMPARE(format.foreground().color(), expected);
            QCOMPARE(format.fontWeight() >= QFont::Bold, bold);
            // Face and size stay the view's own, so that restyling is one font change.
            QVERIFY(!format.hasProperty(QTextFormat::FontPointSize));
            QVERIFY(!format.hasProperty(QTextFormat::FontFamilies));
        }
    }

    void aColourChangeAppliesToLaterLinesOnly()
    {
        Chat chat;
        chat.writer.sayBotLine(QStringLiteral("one"), false);
        chat.writer.setBotColour(0xFF0000); // blue
        chat.writer.sayBotLine(QStringLiteral("two"), false);
        QCOMPARE(formatAt(*chat.transcript, 0, 12).foreground().color(), QColor(255, 0, 0));
        QCOMPARE(formatAt(*chat.transcript, 1, 12).foreground().color(), QColor(0, 0, 255));
    }

    void blankLineRules()
    {
        Chat chat;
        // A spaced line into an empty transcript: none before, one after.
        chat.writer.sayBotLine(QStringLiteral("A"), true);
        // Two spaced lines in a row: exactly one blank between them.
        chat.writer.sayBotLine(QStringLiteral("B"), true);
        // A verdict after a spaced line adds none before itself.
        chat.writer.sayBotVerdict(QStringLiteral("V1"));
        // A player line never adds blank lines; a verdict after it adds one.
        chat.writer.sayPlayerLine(QStringLiteral("p"));
        chat.writer.sayBotVerdict(QStringLiteral("V2"));
        // An unspaced bot line then a verdict: one blank between.
        chat.writer.sayBotLine(QStringLiteral("C"), false);
        chat.writer.sayBotVerdict(QStringLiteral("V3"));
        QCOMPARE(bodies(*chat.transcript),
            QStringList({ QStringLiteral(" <Lexiquester> A"), QString(), QStringLiteral(" <Lexiquester> B"),
                QString(), QStringLiteral(" <Lexiquester> V1"), QStringLiteral(" <Вы> p"), QString(),
                QStringLiteral(" <Lexiquester> V2"), QStringLiteral(" <Lexiquester> C"), QString(),
                QStringLiteral(" <Lexiquester> V3") }));
        QCOMPARE(chat.scheduled, 3);
    }

    void aPastedLineBreakStaysInItsLine()
    {
        Chat chat;
        chat.writer.sayPlayerLine(QStringLiteral("раз\nдва\r\nтри") + QChar(QChar::ParagraphSeparator) + u'!');
        QCOMPARE(bodies(*chat.transcript), QStringList{QStringLiteral(" <Вы> раз два  три !")});
        QCOMPARE(formatAt(*chat.transcript, 0, 12).fontWeight(), int(QFont::Bold));
    }

    void aLineOfSpacesIsNotEmpty()
    {
        Chat chat;
        chat.transcript->appendLine(QStringLiteral("   "));
        chat.writer.sayBotVerdict(QStringLiteral("V"));
        QCOMPARE(transcriptLines(*chat.transcript).size(), 3);
    }

    void whoClearsTheInputLine()
    {
        Chat chat;
        chat.input->setText(QStringLiteral("x"));
        chat.writer.sayBotLine(QStringLiteral("bot"), true);
        QCOMPARE(chat.input->text(), QStringLiteral("x"));
        chat.writer.sayPlayerLine(QStringLiteral("x"));
        QCOMPARE(chat.input->text(), QString());
        chat.input->setText(QStringLiteral("y"));
        chat.writer.sayBotVerdict(QStringLiteral("ok"));
        QCOMPARE(chat.input->text(), QString());
    }

    void aFailingScheduleEndsTheVerdictSilently()
    {
        Chat chat;
        chat.writer.setScheduleNextQuestion([] { throw std::runtime_error("bad field"); });
        chat.writer.sayBotVerdict(QStringLiteral("ok"));
        QCOMPARE(bodies(*chat.transcript).last(), QStringLiteral(" <Lexiquester> ok"));
    }

    void followEndScrollsUnlessTheTranscriptHasTheFocus()
    {
        Chat chat;
        chat.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chat.window));
        chat.input->setFocus();
        for (int i = 0; i < 100; ++i)
            chat.writer.sayBotLine(QString::number(i), false);
        QScrollBar* bar = chat.transcript->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QVERIFY(bar->value() >= bar->maximum() - 1);
        QVERIFY(chat.transcript->viewport()->rect().contains(chat.transcript->cursorRect()));

        chat.transcript->setFocus();
        bar->setValue(0);
        for (int i = 0; i < 20; ++i)
            chat.writer.sayBotLine(QString::number(i), false);
        QCOMPARE(bar->value(), 0);
    }

    void appendingStaysCheapAtALongTranscript()
    {
        Chat chat;
        chat.window.show();
        chat.input->setFocus();
        QElapsedTimer timer;
        auto writeBatch = [&] {
            timer.restart();
            for (int i = 0; i < 1000; ++i)
                chat.writer.sayPlayerLine(QStringLiteral("слово номер %1").arg(i));
            return timer.nsecsElapsed();
        };
        const qint64 early = writeBatch();
        for (int i = 0; i < 99; ++i)
            for (int j = 0; j < 1000; ++j)
                chat.transcript->appendLine(QStringLiteral("строка"));
        const qint64 late = writeBatch();
        QCOMPARE(chat.transcript->lineCount(), 101000);
        // The 100,000th line costs about what the 10th did.
        QVERIFY2(late < early * 4 + 50'000'000, qPrintable(QStringLiteral("%1 vs %2").arg(late).arg(early)));
    }

    void restylingALongTranscriptIsOneFontChange()
    {
        Chat chat;
        chat.window.show();
        for (int i = 0; i < 100000; ++i)
            chat.transcript->appendLine(QStringLiteral("[12:00:00] <Lexiquester> строка %1").arg(i));
        QElapsedTimer timer;
        timer.start();
        chat.transcript->setTextPointSize(14);
        chat.transcript->setTextFamily(QStringLiteral("Verdana"));
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(chat.transcript->font().pointSize(), 14);
    }
};

QTEST_MAIN(TestTranscript)
#include "tst_transcript.moc"
