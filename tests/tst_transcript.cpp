/*
 * Exercises a Transcript widget from two sides: a ChatWriter on a fake clock writes lines with a
 * time and a name, and direct appendLine calls add hand-made ones. The results are read back from
 * the widget's QTextDocument, character by character or line by line, and from its scroll bar.
 * Each test builds its own widgets, so no lines, colours or fonts carry over from one to the next.
 * Checks of text and colour work on a window that is never shown, while those of scrolling first
 * wait until it is exposed.
 */
#include "FakeServices.h"
#include "WindowHelpers.h"
#include "core/chat/ChatLine.h"
#include "core/chat/ChatWriter.h"
#include "ui/chat/InputLine.h"
#include "ui/chat/Transcript.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

namespace {
// Member order matters: writer is built from transcript and clock, so both must come before it.
// Destruction runs the other way, so the writer goes first, and the window, declared first,
// deletes its two child widgets last.
struct Chat
{
    QWidget window;
    Transcript* transcript = new Transcript(&window);
    InputLine* input = new InputLine(&window);
    FakeClock clock;
    ChatWriter writer { *transcript, clock };
    Chat()
    {
        // A fixed height of 200 pixels makes the scrolling tests predictable: 100 lines overflow
        // it, five small ones do not. The input line sits below it and gives the focus somewhere
        // else to be.
        transcript->setGeometry(0, 0, 400, 200);
        input->setGeometry(0, 210, 400, 20);
    }
};
} // namespace

// What the transcript shows: each character's colour and weight in the document,
// one document line per chat line, the view following the end, and appending that
// touches only the end however long the history is.
class TestTranscript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headerColoursPerCharacter_data()
    {
        QTest::addColumn<bool>("bot");
        QTest::newRow("bot") << true;
        QTest::newRow("player") << false;
    }

    void headerColoursPerCharacter()
    {
        QFETCH(bool, bot);
        Chat chat;
        chat.writer.setBotColour(0x00FF00); // green, 0x00BBGGRR
        chat.writer.setPlayerColour(0x0000FF); // red
        if (bot)
            chat.writer.sayBotLine(QStringLiteral("текст"), false);
        else
            chat.writer.sayPlayerLine(QStringLiteral("текст"));
        // A plain line straight after the coloured one shows whether the name's format leaks into
        // the next append.
        chat.transcript->appendLine({ QStringLiteral("plain line after it") });
        // The lengths of "Lexiquester" and "Вы", the names the writer puts between the angle
        // brackets.
        const int nameLength = bot ? 11 : 2;
        const QColor nameColour = bot ? QColor(0, 255, 0) : QColor(255, 0, 0);
        const QStringList lines = transcriptLines(*chat.transcript);
        QCOMPARE(lines.size(), 2);
        for (int line = 0; line < 2; ++line) {
            for (int column = 0; column < int(lines[line].size()); ++column) {
                const QTextCharFormat format = formatAt(*chat.transcript, line, column);
                QColor expected = Qt::black;
                bool bold = false;
                // In "[12:00:00] <Вы> текст" the time fills columns 0 to 9 and is grey, the space
                // and "<" at 10 and 11 are black, and the name starts at 12. The player's name
                // therefore covers 12 and 13, the bot's 12 to 22, and from the closing bracket on
                // the text is black and normal again.
                if (line == 0 && column < 10) {
                    expected = QColor(0x80, 0x80, 0x80);
                } else if (line == 0 && column >= 12 && column < 12 + nameLength) {
                    expected = nameColour;
                    bold = true;
                }
                const QString where = QStringLiteral("line %1 column %2").arg(line).arg(column);
                QVERIFY2(format.foreground().color() == expected, qPrintable(where));
                QVERIFY2((format.fontWeight() >= QFont::Bold) == bold, qPrintable(where));
                // Face and size stay the view's own, so that restyling is one font change.
                QVERIFY(!format.hasProperty(QTextFormat::FontPointSize));
                QVERIFY(!format.hasProperty(QTextFormat::FontFamilies));
            }
        }
    }

    void aColourChangeAppliesToLaterLinesOnly()
    {
        Chat chat;
        chat.writer.sayBotLine(QStringLiteral("one"), false);
        // The value is in blue, green, red order, so 0xFF0000 is blue, while the bot's starting
        // colour checked below is red.
        chat.writer.setBotColour(0xFF0000); // blue
        chat.writer.sayBotLine(QStringLiteral("two"), false);
        QCOMPARE(formatAt(*chat.transcript, 0, 12).foreground().color(), QColor(255, 0, 0));
        QCOMPARE(formatAt(*chat.transcript, 1, 12).foreground().color(), QColor(0, 0, 255));
    }

    void aHeaderLongerThanItsLineStaysInTheLine()
    {
        Chat chat;
        // The text has 10 characters, so column 12, where a name begins, lies past its end. The
        // next line starts at document position 11, so colouring by position without clipping to
        // the line would paint "next" from its second letter.
        chat.transcript->appendLine({ QStringLiteral("[12:00] <L"), 11, 0x00FF00 });
        chat.transcript->appendLine({ QStringLiteral("next") });
        QCOMPARE(transcriptLines(*chat.transcript), QStringList({ "[12:00] <L", "next" }));
        for (int column = 0; column < 4; ++column) {
            QCOMPARE(formatAt(*chat.transcript, 1, column).foreground().color(), QColor(Qt::black));
            QVERIFY(formatAt(*chat.transcript, 1, column).fontWeight() < QFont::Bold);
        }
    }

    void aPastedLineBreakStaysInItsLine()
    {
        Chat chat;
        chat.writer.sayPlayerLine(QStringLiteral("раз\nдва\r\nтри") + QChar(QChar::ParagraphSeparator) + u'!'
            + QChar(QChar::LineSeparator) + u'?');
        // Each break character becomes one space, so "\r\n" leaves two between "два" and "три". A
        // break let through would split the block, and blocks would no longer match chat lines.
        QCOMPARE(bodies(*chat.transcript), QStringList { QStringLiteral(" <Вы> раз два  три ! ?") });
        QCOMPARE(chat.transcript->document()->blockCount(), 1);
        QCOMPARE(chat.transcript->lineCount(), 1);
        // Column 12 is the first letter of "Вы" and column 14 the closing bracket, so the replaced
        // breaks have not shifted the header.
        QCOMPARE(formatAt(*chat.transcript, 0, 12).fontWeight(), int(QFont::Bold));
        QCOMPARE(formatAt(*chat.transcript, 0, 14).fontWeight(), int(QFont::Normal));
    }

    void linesAndLastLineAsTheWriterSeesThem()
    {
        Chat chat;
        QCOMPARE(chat.transcript->lastLine(), QString());
        // An empty QTextDocument already has one block, so the block count alone cannot tell "no
        // lines yet" from one empty line.
        QCOMPARE(chat.transcript->lineCount(), 0);
        chat.transcript->appendLine({ QString() }); // an empty first line is still a line
        QCOMPARE(chat.transcript->lineCount(), 1);
        chat.transcript->appendLine({ QStringLiteral("   ") });
        QCOMPARE(chat.transcript->lastLine(), QStringLiteral("   "));
        QVERIFY(chat.writer.sayBotVerdict(QStringLiteral("V")));
        // The verdict brings an empty line of its own before it, even after a line of spaces:
        // blanks do not count as empty here, which is why lastLine() must return them untrimmed.
        QCOMPARE(bodies(*chat.transcript), QStringList({ "", "   ", "", bot(QStringLiteral("V")) }));
        QCOMPARE(chat.transcript->lineCount(), 4);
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

        // With the focus in the transcript the player is taken to be reading, so 20 more lines
        // must leave the view at the top.
        chat.transcript->setFocus();
        bar->setValue(0);
        for (int i = 0; i < 20; ++i)
            chat.writer.sayBotLine(QString::number(i), false);
        QCOMPARE(bar->value(), 0);
    }

    void appendingTouchesOnlyTheEndOfALongTranscript()
    {
        Chat chat;
        chat.window.show();
        chat.input->setFocus();
        for (int i = 0; i < 100000; ++i)
            chat.transcript->appendLine({ QStringLiteral("строка") });
        QCOMPARE(chat.transcript->lineCount(), 100000);
        QCOMPARE(chat.transcript->document()->blockCount(), 100000);

        // Each new line, coloured header included, changes the document only past its
        // old end, by about its own length: the cost does not grow with the history.
        QTextDocument* document = chat.transcript->document();
        QSignalSpy changes(document, &QTextDocument::contentsChange);
        for (int i = 0; i < 100; ++i) {
            // characterCount() includes the final paragraph separator, so one less is the position
            // where the old text ends.
            const int oldEnd = document->characterCount() - 1;
            changes.clear();
            chat.writer.sayPlayerLine(QStringLiteral("слово номер %1").arg(i));
            QVERIFY(!changes.isEmpty());
            for (const QList<QVariant>& change : changes) {
                const int position = change.at(0).toInt();
                const int removed = change.at(1).toInt();
                const int added = change.at(2).toInt();
                // The one position of slack lets a change begin at the character just before the
                // old end.
                QVERIFY2(
                    position >= oldEnd - 1, qPrintable(QStringLiteral("%1 < %2").arg(position).arg(oldEnd)));
                // A line such as "[12:00:00] <Вы> слово номер 99" has 30 characters, 31 with its
                // block separator, so 40 leaves a little room but would expose any rewrite of
                // earlier lines.
                QVERIFY2(removed <= 40 && added <= 40,
                    qPrintable(QStringLiteral("%1, %2").arg(removed).arg(added)));
            }
        }
        QCOMPARE(chat.transcript->lineCount(), 100100);
        QCOMPARE(bodies(*chat.transcript).constLast(), QStringLiteral(" <Вы> слово номер 99"));
    }

    void restylingALongTranscriptIsOneFontChange()
    {
        Chat chat;
        chat.window.show();
        chat.writer.sayBotLine(QStringLiteral("строка"), false);
        for (int i = 1; i < 100000; ++i)
            chat.transcript->appendLine({ QStringLiteral("[12:00:00] <Lexiquester> строка %1").arg(i) });
        // The spy is attached only after the lines are in, so it counts just what the two font
        // changes do.
        QSignalSpy changes(chat.transcript->document(), &QTextDocument::contentsChange);
        chat.transcript->setTextPointSize(14);
        chat.transcript->setTextFamily(QStringLiteral("Verdana"));
        // No character is rewritten: the lines take the widget's font.
        QCOMPARE(changes.count(), 0);
        QCOMPARE(chat.transcript->font().pointSize(), 14);
        QCOMPARE(chat.transcript->font().family(), QStringLiteral("Verdana"));
        QCOMPARE(QFontInfo(chat.transcript->document()->defaultFont()).pointSize(), 14);
        // Old lines keep their colouring.
        QCOMPARE(formatAt(*chat.transcript, 0, 12).fontWeight(), int(QFont::Bold));
    }

    void aFontChangeUpdatesTheScrollRange()
    {
        Chat chat;
        chat.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chat.window));
        chat.transcript->setTextPointSize(8);
        for (int i = 0; i < 5; ++i)
            chat.transcript->appendLine({ QString::number(i) });
        QScrollBar* bar = chat.transcript->verticalScrollBar();
        QCOMPARE(bar->maximum(), 0); // five small lines fit
        // At 96 dots per inch 40 points are about 53 pixels, so five lines need over 260 of the
        // 200 available. The check retries because the scroll range may be updated only once
        // events run.
        chat.transcript->setTextPointSize(40);
        QTRY_VERIFY(bar->maximum() > 0);
    }

    void backgroundColour()
    {
        Transcript transcript;
        transcript.setBackgroundColour(QColor(1, 2, 3));
        QCOMPARE(transcript.backgroundColour(), QColor(1, 2, 3));
        // The Inactive group is checked as well, since a colour set for the active group alone
        // would change whenever the window lost activation.
        QCOMPARE(transcript.palette().color(QPalette::Inactive, QPalette::Base), QColor(1, 2, 3));
        QVERIFY(transcript.isReadOnly());
    }
};

QTEST_MAIN(TestTranscript)
#include "tst_transcript.moc"
