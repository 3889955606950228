/*
 * Fills the transcript of a real main window with lines and checks that the end of the document
 * lies inside the viewport. One test scrolls back and returns to the input line first, the other
 * changes the window's size and layout. The window has to be exposed before that, as the check
 * depends on real geometry.
 */
#include "WindowFixture.h"
#include "WindowHelpers.h"
#include "core/chat/ChatWriter.h"
#include "ui/chat/InputLine.h"
#include "ui/window/MainWindow.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

// The chat keeps its last line in view while the player types, whatever was done
// to the window before.
class TestChatFollow : public QObject
{
    Q_OBJECT

private:
    static bool lastLineVisible(Transcript& transcript)
    {
        QTextCursor end(transcript.document());
        end.movePosition(QTextCursor::End);
        // Both rectangles are in viewport coordinates, and the cursor's has to fit in whole: a
        // last line cut off at the edge fails.
        return transcript.viewport()->rect().contains(transcript.cursorRect(end));
    }

private Q_SLOTS:
    void followsAfterReadingFarBack()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.resize(800, 450);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Transcript& transcript = window.transcript();
        // Far more lines than 450 pixels hold, so that the scroll bar has a range to go back in.
        for (int i = 0; i < 300; ++i)
            window.chat().sayBotLine(QStringLiteral("строка %1").arg(i), false);
        transcript.setFocus();
        transcript.verticalScrollBar()->setValue(100);
        for (int i = 0; i < 100; ++i)
            window.chat().sayBotLine(QStringLiteral("строка %1").arg(i), false);
        // The focus leaves the transcript before the last line is written; that line must bring
        // the end back into view.
        window.inputLine().setFocus();
        window.chat().sayBotLine(QStringLiteral("последняя"), false);
        qDebug() << transcript.verticalScrollBar()->value() << transcript.verticalScrollBar()->maximum();
        QVERIFY(lastLineVisible(transcript));
    }

    void followsAfterResizeAndToggle()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.resize(800, 450);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Transcript& transcript = window.transcript();
        // The texts repeat one to seven times, so that the lines differ in length.
        for (int i = 0; i < 300; ++i)
            window.chat().sayBotLine(QStringLiteral("строка %1 ").arg(i).repeated(1 + i % 7), false);
        QVERIFY(lastLineVisible(transcript));
        window.resize(1280, 800);
        window.arrowsClick();
        window.arrowsClick();
        window.resize(800, 450);
        // Lets the event loop deliver what the resizing left pending before more lines come.
        QTest::qWait(50);
        for (int i = 0; i < 20; ++i) {
            window.chat().sayBotLine(QStringLiteral("новая %1 ").arg(i).repeated(1 + i % 9), false);
            qDebug() << i << transcript.verticalScrollBar()->value() << transcript.verticalScrollBar()->maximum() << lastLineVisible(transcript);
        }
        QVERIFY(lastLineVisible(transcript));
    }
};

QTEST_MAIN(TestChatFollow)
#include "tst_chatfollow.moc"
