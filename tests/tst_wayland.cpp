#include "WindowFixture.h"
#include "WindowHelpers.h"
#include "ui/chat/InputLine.h"
#include "ui/window/WindowLayout.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTest>

// The window as a native Wayland client, run by tests/e2e/wayland.py inside weston's
// headless compositor. That compositor has no input device, so the keys are delivered in
// the process; everything else is the compositor's.
class TestWayland : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"wayland")
            QSKIP("needs a Wayland compositor: run by tests/e2e/wayland.py");
    }

    // The window opens at its stored outer size, the decoration included, and "!выход"
    // closes it and saves its size, with the stored position as it was.
    void startAndQuit()
    {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("Settings.ini"), "[Position]\nX=10\nY=10\nH=600\nW=1000\n");
        MainWindow& w = fixture.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(w.layout().outerRect().size(), QSize(1000, 600));
        const QMargins frame = w.layout().frameMargins();
        qInfo("client %d x %d, decoration %d %d %d %d", w.width(), w.height(), frame.left(), frame.top(),
            frame.right(), frame.bottom());
        QCOMPARE(
            w.size() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()), QSize(1000, 600));
        QCOMPARE(w.focusWidget(), &w.inputLine());

        // Presses only: without a keyboard on the seat, the toolkit's Wayland input method
        // cannot take a key release that no compositor would have sent.
        for (QChar c : QStringLiteral("!выход"))
            QTest::sendKeyEvent(QTest::Press, &w.inputLine(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(w.inputLine().text(), QStringLiteral("!выход"));
        QTest::keyPress(&w.inputLine(), Qt::Key_Return);
        QTRY_VERIFY(!w.isVisible());
        fixture.stop();

        QSettings stored(fixture.filePath(QStringLiteral("Settings.ini")), QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("Position/W")).toInt(), 1000);
        QCOMPARE(stored.value(QStringLiteral("Position/H")).toInt(), 600);
        // A Wayland client is told no position: the stored one is kept, not the place the
        // toolkit would report (where the window was asked to go, or 0, 0).
        QCOMPARE(stored.value(QStringLiteral("Position/X")).toInt(), 10);
        QCOMPARE(stored.value(QStringLiteral("Position/Y")).toInt(), 10);
    }
};

QTEST_MAIN(TestWayland)
#include "tst_wayland.moc"
