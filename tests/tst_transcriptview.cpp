#include "WindowFixture.h"
#include "WindowHelpers.h"
#include "core/chat/ChatLine.h"
#include "core/chat/ChatWriter.h"
#include "ui/chat/InputLine.h"
#include "ui/window/MainWindow.h"
#include "ui/window/SettingsPanel.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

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
