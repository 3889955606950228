#include "WindowFixture.h"
#include "WindowHelpers.h"
#include "core/chat/ChatLine.h"
#include "core/chat/ChatWriter.h"
#include "ui/chat/InputLine.h"
#include "ui/window/MainWindow.h"
#include "ui/window/SettingsPanel.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include <algorithm>

// The transcript as a view: the end stays in sight while the player types, whatever
// was done to the window; a line is one edit; a restyle never holds the keyboard.
class TestTranscriptView : public QObject
{
    Q_OBJECT

private:
    static bool lastLineVisible(Transcript& transcript)
    {
        QTextCursor end(transcript.document());
        end.movePosition(QTextCursor::End);
        return transcript.viewport()->rect().contains(transcript.cursorRect(end));
    }

    // A question as the game writes it, with a long line that wraps at small widths.
    static void writeQuestion(ChatWriter& chat, int number)
    {
        chat.writeQuestionBlock(QStringLiteral("Слово № %1 из 100.     (Букв: 5)").arg(number),
            QString(30, u' ') + QStringLiteral("слово"));
        chat.sayBotLine(
            QStringLiteral("длинная строка, которая переносится на узком окне ").repeated(3), false);
        chat.followEnd();
    }

    static void showAt(MainWindow& window, int width, int height)
    {
        window.resize(width, height);
        QCoreApplication::processEvents();
    }

    static QString topLine(const Transcript& transcript)
    {
        return transcript.cursorForPosition(QPoint(1, 1)).block().text();
    }

    // A long game: bot lines written as the game writes them, the event loop running
    // between turns. Returns every line of the transcript, oldest first.
    static QStringList playLines(MainWindow& window, int count, QStringList lines = {}, bool wrapping = false)
    {
        Transcript& transcript = window.transcript();
        if (lines.isEmpty())
            lines = transcriptLines(transcript);
        // A wrapping line takes several lines of the view at the window's width.
        const QString tail
            = wrapping ? QStringLiteral(" и ещё много слов, которые переносятся").repeated(6) : QString();
        for (int i = 0; i < count; ++i) {
            window.chat().sayBotLine(QStringLiteral("строка %1 долгой игры").arg(lines.size()) + tail, false);
            lines.append(transcript.lastLine());
            if (i % 7 == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        return lines;
    }

    // Scrolls to the top as a player drags the thumb there, again and again, until the
    // document holds every line; the line at the top of the view must stay in place
    // each time earlier lines come back.
    static bool readBackToTheBeginning(Transcript& transcript)
    {
        QScrollBar* bar = transcript.verticalScrollBar();
        for (int guard = 0; transcript.linesTakenOut() > 0 && guard < 1000; ++guard) {
            bar->setValue(0);
            const QString top = topLine(transcript);
            const int takenOut = transcript.linesTakenOut();
            QCoreApplication::processEvents();
            if (transcript.linesTakenOut() >= takenOut || topLine(transcript) != top)
                return false;
        }
        return transcript.linesTakenOut() == 0;
    }

private Q_SLOTS:
    void theEndStaysInSightAfterAnySequence_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::newRow("resize, toggle twice, resize back") << "big hide show small";
        QTest::newRow("toggle while wide, then narrow") << "big hide small show";
        QTest::newRow("resize alone") << "big small";
        QTest::newRow("toggle alone") << "hide show";
        QTest::newRow("restyle larger and back") << "size14 big hide show small size8";
        QTest::newRow("scroll bars off and on while wide") << "big bars hide small show bars";
        QTest::newRow("read far back, then type") << "read";
    }

    void theEndStaysInSightAfterAnySequence()
    {
        QFETCH(QString, steps);
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        showAt(window, 800, 450);
        Transcript& transcript = window.transcript();
        for (int i = 0; i < 60; ++i)
            writeQuestion(window.chat(), i);
        QVERIFY(lastLineVisible(transcript));
        SettingsPanel& panel = window.settingsPanel();
        for (const QString& step : steps.split(u' ')) {
            if (step == u"big") {
                showAt(window, 1280, 800);
            } else if (step == u"small") {
                showAt(window, 800, 450);
            } else if (step == u"hide" || step == u"show") {
                QTest::mouseClick(&window.panelToggle(), Qt::LeftButton);
            } else if (step.startsWith(u"size")) {
                panel.sizeBox->setEditText(step.mid(4));
                window.SizeBoxChange();
            } else if (step == u"bars") {
                panel.scrollBarsOption->click();
            } else if (step == u"read") {
                transcript.setFocus();
                transcript.verticalScrollBar()->setValue(0);
                for (int i = 0; i < 40; ++i)
                    writeQuestion(window.chat(), i);
                QCOMPARE(transcript.verticalScrollBar()->value(), 0); // the reader is left in peace
            }
            QCoreApplication::processEvents();
        }
        window.inputLine().setFocus();
        for (int i = 0; i < 12; ++i) {
            writeQuestion(window.chat(), 100 + i);
            QVERIFY2(lastLineVisible(transcript), qPrintable(QStringLiteral("question %1").arg(i)));
            QCoreApplication::processEvents();
            QVERIFY2(lastLineVisible(transcript), qPrintable(QStringLiteral("question %1 painted").arg(i)));
        }
        // Wherever the slices of a restyle have got to, the end is shown again after them.
        QTRY_VERIFY(!transcript.isRestyling());
        window.chat().sayBotLine(QStringLiteral("последняя"), false);
        QVERIFY(lastLineVisible(transcript));
    }

    void aLineIsOneEditWithItsColours()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        Transcript& transcript = window.transcript();
        QSignalSpy changes(transcript.document(), &QTextDocument::contentsChange);
        transcript.appendLine(window.chat().botLine(QStringLiteral("одна правка")));
        transcript.appendLine(window.chat().playerLine(QStringLiteral("и ещё одна")));
        transcript.appendLine(ChatLine { QStringLiteral("простая") });
        QCOMPARE(changes.size(), 3);
        const int bot = transcript.lineCount() - 3;
        QCOMPARE(formatAt(transcript, bot, 0).foreground().color(), QColor(0x80, 0x80, 0x80));
        QCOMPARE(formatAt(transcript, bot, 10).foreground().color(), QColor(Qt::black));
        QCOMPARE(formatAt(transcript, bot, 12).fontWeight(), int(QFont::Bold));
        QCOMPARE(formatAt(transcript, bot, 12).foreground().color(), QColor(255, 0, 0));
        QCOMPARE(formatAt(transcript, bot, 22).foreground().color(), QColor(255, 0, 0));
        QCOMPARE(formatAt(transcript, bot, 23).fontWeight(), int(QFont::Normal));
        QCOMPARE(formatAt(transcript, bot + 1, 12).foreground().color(), QColor(0xFF, 0x72, 0x0A));
        QCOMPARE(formatAt(transcript, bot + 1, 14).fontWeight(), int(QFont::Normal));
        QCOMPARE(formatAt(transcript, bot + 2, 0).foreground().color(), QColor(Qt::black));
        QCOMPARE(transcript.lastLine(), QStringLiteral("простая"));
    }

    void aRestyleLetsKeysThroughAndReachesEveryLine()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Transcript& transcript = window.transcript();
        for (int i = 0; i < 40000; ++i)
            transcript.appendLine(window.chat().botLine(QStringLiteral("строка %1").arg(i)));
        QCoreApplication::processEvents();
        auto* layout = transcript.document()->documentLayout();
        const QTextBlock early = transcript.document()->findBlockByNumber(5000);
        const qreal before = layout->blockBoundingRect(early).height();

        window.inputLine().setFocus();
        window.inputLine().clear();
        transcript.setTextPointSize(20);
        QVERIFY(transcript.isRestyling());
        // A key that arrives now is handled before the rest of the lines are restyled.
        QCoreApplication::postEvent(&window.inputLine(),
            new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
        QCoreApplication::processEvents();
        QCOMPARE(window.inputLine().text(), QStringLiteral("a"));
        QVERIFY(transcript.isRestyling());

        QTRY_VERIFY(!transcript.isRestyling());
        const qreal after = layout->blockBoundingRect(early).height();
        QVERIFY2(after > before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
        QCOMPARE(after, layout->blockBoundingRect(transcript.document()->findBlockByNumber(39000)).height());
        QCOMPARE(transcript.font().pointSize(), 20);
    }

    void aLongGameKeepsEveryLineWithinReach_data()
    {
        QTest::addColumn<bool>("wrapping");
        QTest::newRow("one view line each") << false;
        QTest::newRow("lines that wrap") << true;
    }

    void aLongGameKeepsEveryLineWithinReach()
    {
        QFETCH(bool, wrapping);
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Transcript& transcript = window.transcript();
        transcript.setLinesKept(200);
        const QStringList lines = playLines(window, 1500, {}, wrapping);

        // Only the latest lines are in the document, and the end is in sight.
        QTRY_VERIFY(transcript.document()->blockCount() <= 200 + 200 / 20);
        QCOMPARE(transcript.lineCount(), lines.size());
        QCOMPARE(transcript.linesTakenOut() + transcript.document()->blockCount(), lines.size());
        QCOMPARE(transcriptLines(transcript), lines.mid(transcript.linesTakenOut()));
        QVERIFY(lastLineVisible(transcript));

        // Scrolling up brings every earlier line back, in order, with its colours, and
        // the view never jumps, though the top of the view lies inside a wrapped line.
        QVERIFY(readBackToTheBeginning(transcript));
        QCOMPARE(transcriptLines(transcript), lines);
        const auto tenth = std::find_if(lines.cbegin(), lines.cend(),
            [](const QString& line) { return line.contains(QStringLiteral("строка 10 ")); });
        QVERIFY(tenth != lines.cend());
        const int early = int(tenth - lines.cbegin());
        QCOMPARE(formatAt(transcript, early, 0).foreground().color(), QColor(0x80, 0x80, 0x80));
        QCOMPARE(formatAt(transcript, early, 12).fontWeight(), int(QFont::Bold));
        QCOMPARE(formatAt(transcript, early, 12).foreground().color(),
            formatAt(transcript, int(lines.size()) - 1, 12).foreground().color());
        QCOMPARE(formatAt(transcript, early, 23).fontWeight(), int(QFont::Normal));

        // While the player reads near the top, new lines take nothing from above the view.
        transcript.setFocus();
        const QString reading = topLine(transcript);
        QStringList more = playLines(window, 300, lines, wrapping);
        QCOMPARE(topLine(transcript), reading);
        QCOMPARE(transcript.linesTakenOut(), 0);

        // Reading further down, the lines far above go, and the view stays on its line.
        QScrollBar* bar = transcript.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QCoreApplication::processEvents();
        const QString middle = topLine(transcript);
        const int value = bar->value();
        more = playLines(window, 20, more, wrapping);
        QVERIFY(transcript.linesTakenOut() > 0);
        QCOMPARE(topLine(transcript), middle);
        QVERIFY(bar->value() < value);

        // Back at the end, the document is trimmed again, and the end stays in sight.
        window.inputLine().setFocus();
        transcript.followEnd();
        more = playLines(window, 50, more, wrapping);
        QTRY_VERIFY(transcript.document()->blockCount() <= 200 + 200 / 20);
        QCOMPARE(transcriptLines(transcript), more.mid(transcript.linesTakenOut()));
        QVERIFY(lastLineVisible(transcript));
    }

    void aSelectionKeepsItsLinesAndACopyOfAllHasThemAll()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Transcript& transcript = window.transcript();
        QClipboard* clipboard = QGuiApplication::clipboard();
        transcript.setLinesKept(200);
        QStringList lines = playLines(window, 150);

        // A selection keeps the lines from its first on in the document: the player has
        // selected them in the transcript and scrolled down to its end. Lines above it go,
        // and a copy is still the selection alone.
        transcript.setFocus();
        QTextCursor selection(transcript.document()->findBlockByNumber(20));
        selection.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 3);
        transcript.setTextCursor(selection);
        const QString selected = transcript.textCursor().selection().toPlainText();
        QScrollBar* bar = transcript.verticalScrollBar();
        for (int i = 0; i < 4; ++i) {
            bar->setValue(bar->maximum());
            lines = playLines(window, 100, lines);
        }
        QCOMPARE(transcript.textCursor().selection().toPlainText(), selected);
        QCOMPARE(transcript.linesTakenOut(), 20);
        transcript.copy();
        QCOMPARE(clipboard->text(), selected);

        // A caret left in a line that went is at the top; what is selected from there is
        // copied alone.
        transcript.moveCursor(QTextCursor::Start);
        transcript.moveCursor(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        transcript.copy();
        QCOMPARE(clipboard->text(), lines.at(transcript.linesTakenOut()));

        // Once the selection is gone, the lines go.
        window.inputLine().setFocus();
        transcript.moveCursor(QTextCursor::End);
        transcript.followEnd();
        lines = playLines(window, 10, lines);
        QTRY_VERIFY(transcript.document()->blockCount() <= 200 + 200 / 20);
        QVERIFY(transcript.linesTakenOut() > 20);

        // Select all and copy: the lines taken out belong to the copy too, and still do
        // after some of them came back on scrolling up.
        transcript.selectAll();
        transcript.copy();
        QCOMPARE(clipboard->text(), lines.join(u'\n'));
        const int takenOut = transcript.linesTakenOut();
        bar->setValue(0);
        QTRY_VERIFY(transcript.linesTakenOut() < takenOut);
        transcript.copy();
        QCOMPARE(clipboard->text(), lines.join(u'\n'));
        // A selection further down copies only itself.
        QTextCursor some(transcript.document()->findBlockByNumber(5));
        some.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        transcript.setTextCursor(some);
        transcript.copy();
        QCOMPARE(clipboard->text(), lines.at(transcript.linesTakenOut() + 5));
    }

    void linesNeverGoAndComeBackOnTheirOwn()
    {
        // The view a little more than the distance that brings lines back from the top:
        // taking lines out must not bring it that near, or each batch would call back the
        // last.
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Transcript& transcript = window.transcript();
        transcript.setLinesKept(100);
        playLines(window, 400);
        QVERIFY(readBackToTheBeginning(transcript));
        transcript.setFocus();
        QScrollBar* bar = transcript.verticalScrollBar();
        bar->setValue(bar->pageStep() * 2 + 25);
        QCoreApplication::processEvents();
        QSignalSpy changes(transcript.document(), &QTextDocument::blockCountChanged);
        window.chat().sayBotLine(QStringLiteral("ещё строка"), false);
        for (int i = 0; i < 200; ++i)
            QCoreApplication::processEvents();
        QVERIFY2(changes.size() < 10, qPrintable(QString::number(changes.size())));
        QVERIFY(bar->value() > bar->pageStep() * 2);
    }

    void aRestyleReachesLinesBroughtBackAndTakenOut()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Transcript& transcript = window.transcript();
        transcript.setLinesKept(10000); // enough for a restyle in slices
        playLines(window, 25000);
        QTRY_VERIFY(transcript.document()->blockCount() <= 10000 + 10000 / 20);
        QScrollBar* bar = transcript.verticalScrollBar();

        // Lines come back at the top while the restyle's slices are still waiting, and
        // go again while those of the next one wait: each time every line ends up in
        // the new style, none left in an earlier one.
        const auto staleLines = [&transcript] {
            const QTextDocument* doc = transcript.document();
            auto* layout = doc->documentLayout();
            const qreal height = layout->blockBoundingRect(doc->lastBlock().previous()).height();
            int stale = 0;
            for (QTextBlock block = doc->begin(); block != doc->lastBlock(); block = block.next())
                stale += layout->blockBoundingRect(block).height() != height;
            return stale;
        };
        transcript.setTextPointSize(20);
        QVERIFY(transcript.isRestyling());
        const int takenOut = transcript.linesTakenOut();
        bar->setValue(0);
        QCoreApplication::sendPostedEvents(&transcript, QEvent::MetaCall); // not the slices' timer
        QVERIFY(transcript.linesTakenOut() < takenOut);
        QVERIFY(transcript.isRestyling());
        QTRY_VERIFY(!transcript.isRestyling());
        QCOMPARE(staleLines(), 0);

        transcript.setTextPointSize(8);
        QVERIFY(transcript.isRestyling());
        bar->setValue(bar->maximum());
        const int broughtBack = transcript.linesTakenOut();
        window.chat().sayBotLine(QStringLiteral("ещё строка"), false);
        QCoreApplication::sendPostedEvents(&transcript, QEvent::MetaCall);
        QVERIFY(transcript.linesTakenOut() > broughtBack);
        QVERIFY(transcript.isRestyling());
        QTRY_VERIFY(!transcript.isRestyling());
        QCOMPARE(staleLines(), 0);
    }

    void aWaitForTheScreenEndsAtThePaint()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int shown = 0;
        window.chat().sayBotLine(QStringLiteral("вопрос"), false);
        window.transcript().callWhenShown([&shown] { ++shown; });
        QCOMPARE(shown, 0);
        QTRY_COMPARE(shown, 1);
        window.transcript().viewport()->repaint();
        QCOMPARE(shown, 1);
    }
};

QTEST_MAIN(TestTranscriptView)
#include "tst_transcriptview.moc"
