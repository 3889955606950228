/*
 * Writes through a ChatWriter into a recording view, with a clock that stands at 12:34:56 until
 * advanced, and compares what arrived. Each test builds its own objects, so neither lines nor
 * counts carry over. Lines are checked as whole texts, as bodies without the time stamp, or by the
 * name range and colour of their header. Two counts complete the picture: the signals that the
 * input was consumed and the view's moves to its end. The last tests make the view throw part-way,
 * to show which calls swallow the failure and which let it out.
 */
#include "ChatText.h"
#include "FakeChatView.h"
#include "FakeServices.h"
#include "core/chat/ChatWriter.h"
#include "core/platform/Failure.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// A chat that refuses its n-th line, as a failing view would.
class FailingChatView : public FakeChatView
{
public:
    // Throws before storing, so the refused line leaves no trace and the number of lines stays at
    // failAt. The index is zero-based: with failAt 3, three lines are kept and the fourth is
    // refused.
    void appendLine(const ChatLine& line) override
    {
        if (lines.size() == failAt)
            throw Failure(QStringLiteral("no room"));
        FakeChatView::appendLine(line);
    }
    qsizetype failAt = -1;
};

// Keep the order of the members: the writer is built from the view and the clock, and the spy
// connects to the writer, so each must exist before the next. Destruction runs in reverse.
struct Chat
{
    FakeChatView view;
    FakeClock clock;
    ChatWriter writer { view, clock };
    QSignalSpy consumed { &writer, &ChatWriter::inputConsumed };
};

const QString Ruler = QString(20, u' ') + QString(70, u'-');
} // namespace

// What the chat writer writes: line formats, header colouring, blank-line rules,
// the question block, and which lines answer the player.
class TestChatWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void botAndPlayerLineFormats()
    {
        Chat chat;
        chat.writer.sayBotLine(QStringLiteral("привет"), false);
        // The outer spaces belong to the message: three spaces follow the name in the result, one
        // from the format and two typed.
        chat.writer.sayPlayerLine(QStringLiteral("  как дела "));
        chat.writer.sayBotLine(QString(), false);
        chat.writer.sayPlayerLine(QString());
        const QStringList lines = chat.view.texts();
        QCOMPARE(lines,
            QStringList({ QStringLiteral("[12:34:56] <Lexiquester> привет"),
                QStringLiteral("[12:34:56] <Вы>   как дела "), QStringLiteral("[12:34:56] <Lexiquester> "),
                QStringLiteral("[12:34:56] <Вы> ") }));
        // The stamp and its space take 11 characters, the bot's name in brackets 13 and the last
        // space 1, together 25. The player's name in brackets takes 4, so 11 + 4 + 1 = 16.
        QCOMPARE(lines[2].size(), 25);
        QCOMPARE(lines[3].size(), 16);
    }

    void theTimestampIsTheTimeOfEachLine()
    {
        Chat chat;
        chat.writer.sayBotLine(QStringLiteral("a"), false);
        // The clock advances in milliseconds: 3661 seconds are one hour, one minute and one
        // second, which takes 12:34:56 to 13:35:57.
        chat.clock.advance((3600 + 61) * 1000);
        chat.writer.sayPlayerLine(QStringLiteral("b"));
        QCOMPARE(chat.view.texts(),
            QStringList(
                { QStringLiteral("[12:34:56] <Lexiquester> a"), QStringLiteral("[13:35:57] <Вы> b") }));
    }

    void headerColouring_data()
    {
        QTest::addColumn<bool>("bot");
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<QString>("name");
        QTest::newRow("bot") << true << 11 << "Lexiquester";
        QTest::newRow("player") << false << 2 << "Вы";
    }

    void headerColouring()
    {
        QFETCH(bool, bot);
        QFETCH(int, nameLength);
        QFETCH(QString, name);
        Chat chat;
        QCOMPARE(chat.writer.botColour(), 255); // red, 0x00BBGGRR
        // 684799 is 0x0A72FF; from the low byte up that is red 255, green 114, blue 10.
        QCOMPARE(chat.writer.playerColour(), 684799); // orange
        const int defaultColour = bot ? 255 : 684799;
        const auto say = [&](const QString& text) {
            if (bot)
                chat.writer.sayBotLine(text, false);
            else
                chat.writer.sayPlayerLine(text);
        };
        say(QStringLiteral("текст"));
        if (bot)
            chat.writer.setBotColour(0x00FF00);
        else
            chat.writer.setPlayerColour(0x00FF00);
        say(QStringLiteral("ещё"));

        QCOMPARE(chat.view.lines.size(), 2);
        for (const ChatLine& line : chat.view.lines) {
            QCOMPARE(line.nameLength, nameLength);
            // The coloured range from character 12 is the speaker's name.
            QCOMPARE(line.text.mid(12, line.nameLength), name);
        }
        // A colour change applies to later lines only.
        QCOMPARE(chat.view.lines[0].nameColour, defaultColour);
        QCOMPARE(chat.view.lines[1].nameColour, 0x00FF00);
    }

    void blankLinesAndTheQuestionBlockHaveNoHeader()
    {
        Chat chat;
        chat.writer.sayBotLine(QStringLiteral("A"), true);
        chat.writer.writeQuestionBlock(QStringLiteral("Вопрос"), QStringLiteral("кот"));
        // The spaced line gives 2 entries, itself and the blank after it. The block finds that
        // blank at the end, adds none in front, and writes its own 8.
        QCOMPARE(chat.view.lines.size(), 10);
        QVERIFY(chat.view.lines[0].hasHeader());
        QVERIFY(!chat.view.lines[1].hasHeader());
        QVERIFY(chat.view.lines[2].hasHeader());
        for (qsizetype i = 3; i < chat.view.lines.size(); ++i)
            QVERIFY2(!chat.view.lines[i].hasHeader(), qPrintable(QString::number(i)));
    }

    // One growing chat, so each step depends on how the step before left the last line. A spaced
    // line or a verdict puts a blank in front of itself when the last line has text, and leaves it
    // out when the chat is empty or already ends in a blank.
    void blankLineRules()
    {
        Chat chat;
        // A spaced line into an empty chat: none before, one after.
        chat.writer.sayBotLine(QStringLiteral("A"), true);
        // Two spaced lines in a row: exactly one blank between them.
        chat.writer.sayBotLine(QStringLiteral("B"), true);
        // A verdict after a spaced line adds none before itself.
        QVERIFY(chat.writer.sayBotVerdict(QStringLiteral("V1")));
        // A player line never adds blank lines; a verdict after it adds one.
        chat.writer.sayPlayerLine(QStringLiteral("p"));
        QVERIFY(chat.writer.sayBotVerdict(QStringLiteral("V2")));
        // An unspaced bot line then a verdict: one blank between.
        chat.writer.sayBotLine(QStringLiteral("C"), false);
        QVERIFY(chat.writer.sayBotVerdict(QStringLiteral("V3")));
        QCOMPARE(chat.view.bodies(),
            QStringList({ bot(QStringLiteral("A")), QString(), bot(QStringLiteral("B")), QString(),
                bot(QStringLiteral("V1")), QStringLiteral(" <Вы> p"), QString(), bot(QStringLiteral("V2")),
                bot(QStringLiteral("C")), QString(), bot(QStringLiteral("V3")) }));
    }

    void aLineOfSpacesIsNotEmpty()
    {
        Chat chat;
        // Goes to the view directly, past the writer, to set up a last line of three spaces. The
        // blank that follows shows that the writer looks for an empty text without trimming it.
        chat.view.appendLine({ QStringLiteral("   ") });
        chat.writer.sayBotVerdict(QStringLiteral("V"));
        QCOMPARE(
            chat.view.bodies(), QStringList({ QStringLiteral("   "), QString(), bot(QStringLiteral("V")) }));
    }

    void theQuestionBlock_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("blanksBefore");
        QTest::newRow("empty chat") << QStringList {} << 0;
        QTest::newRow("after a line") << QStringList { "x" } << 1;
        QTest::newRow("after a blank line") << QStringList { "x", "" } << 0;
    }

    void theQuestionBlock()
    {
        QFETCH(QStringList, before);
        QFETCH(int, blanksBefore);
        Chat chat;
        for (const QString& line : before)
            chat.view.appendLine({ line });
        chat.writer.writeQuestionBlock(QStringLiteral("Переведите:"), QStringLiteral("    кот"));
        QStringList expected = before;
        for (int i = 0; i < blanksBefore; ++i)
            expected.append(QString());
        expected += QStringList { bot(QStringLiteral("Переведите:")), QString(), Ruler, QString(),
            QStringLiteral("    кот"), QString(), Ruler, QString() };
        QCOMPARE(chat.view.bodies(), expected);
        QCOMPARE(Ruler.size(), 90);
        // The block leaves the input line and the view's end alone: the question decides those.
        QCOMPARE(chat.consumed.count(), 0);
        QCOMPARE(chat.view.followEnds, 0);
    }

    void whoConsumesTheInputAndFollowsTheEnd()
    {
        Chat chat;
        // Writes two lines, the text and the blank after it, yet moves the view to its end once:
        // the move belongs to the call, not to each line.
        chat.writer.sayBotLine(QStringLiteral("bot"), true);
        QCOMPARE(chat.consumed.count(), 0);
        QCOMPARE(chat.view.followEnds, 1);
        chat.writer.sayPlayerLine(QStringLiteral("x"));
        QCOMPARE(chat.consumed.count(), 1);
        QCOMPARE(chat.view.followEnds, 2);
        chat.writer.sayBotVerdict(QStringLiteral("ok"));
        QCOMPARE(chat.consumed.count(), 2);
        QCOMPARE(chat.view.followEnds, 3);
        chat.writer.followEnd();
        QCOMPARE(chat.view.followEnds, 4);
    }

    // The numbers follow from the order of writing. With "x" at index 0, a verdict puts its blank
    // at 1 and its text at 2; a spaced bot line puts a blank at 1, its text at 2 and a blank at 3.
    // In the failing rows failAt is therefore also the number of lines left.
    void aFailureEndsTheLineSilently_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("failAt");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("followEnds");
        QTest::addColumn<int>("consumed");
        QTest::addColumn<bool>("verdictDone");
        // The chat holds one line "x" before each row.
        QTest::newRow("verdict, its blank line") << "verdict" << 1 << 1 << 0 << 0 << false;
        QTest::newRow("verdict, its own line") << "verdict" << 2 << 2 << 0 << 0 << false;
        QTest::newRow("player line") << "player" << 1 << 1 << 0 << 0 << true;
        QTest::newRow("spaced bot line, the blank before") << "bot" << 1 << 1 << 0 << 0 << true;
        QTest::newRow("spaced bot line, the blank after") << "bot" << 3 << 3 << 0 << 0 << true;
        QTest::newRow("no failure: a verdict") << "verdict" << -1 << 3 << 1 << 1 << true;
    }

    // A Failure that got out of the writer would end the test before its checks, so reaching them
    // shows that it was caught. A verdict reports it by returning false.
    void aFailureEndsTheLineSilently()
    {
        QFETCH(QString, what);
        QFETCH(int, failAt);
        QFETCH(int, lines);
        QFETCH(int, followEnds);
        QFETCH(int, consumed);
        QFETCH(bool, verdictDone);
        FailingChatView view;
        FakeClock clock;
        ChatWriter writer(view, clock);
        QSignalSpy consumedSpy(&writer, &ChatWriter::inputConsumed);
        view.appendLine({ QStringLiteral("x") });
        view.failAt = failAt;
        // Stays true in the player and bot rows, whose calls give no result to check.
        bool done = true;
        if (what == u"verdict")
            done = writer.sayBotVerdict(QStringLiteral("ok"));
        else if (what == u"player")
            writer.sayPlayerLine(QStringLiteral("p"));
        else
            writer.sayBotLine(QStringLiteral("b"), true);
        // The steps before the failure stand; nothing after it runs.
        QCOMPARE(view.lines.size(), lines);
        QCOMPARE(view.followEnds, followEnds);
        QCOMPARE(consumedSpy.count(), consumed);
        QCOMPARE(done, verdictDone);
    }

    // Unlike the single lines, the block hands the failure on to its caller. In an empty chat the
    // heading, a blank and the ruler are stored and the fourth line throws; those three stay, with
    // nothing rolled back.
    void theQuestionBlockLetsAFailureThrough()
    {
        FailingChatView view;
        FakeClock clock;
        ChatWriter writer(view, clock);
        view.failAt = 3;
        QVERIFY_THROWS_EXCEPTION(
            Failure, writer.writeQuestionBlock(QStringLiteral("h"), QStringLiteral("w")));
        QCOMPARE(view.lines.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestChatWriter)
#include "tst_chatwriter.moc"
