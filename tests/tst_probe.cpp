/*
 * Saves a picture of the started window and logs its transcript's formatting, with no checks of
 * its own.
 */
#include "WindowFixture.h"
#include "TestHelpers.h"
#include <QTest>
class TestProbe : public QObject { Q_OBJECT
private Q_SLOTS:
 void shot() {
   // The wait keeps processing events, so pending show and layout work can run before the grab.
   WindowFixture f; MainWindow& w = f.start(); w.show(); QTest::qWait(100);
   w.grab().save("/tmp/probe.png");
   auto fmt = formatAt(w.transcript(), 0, 13);
   qDebug() << fmt.fontWeight() << fmt.foreground().color() << QFontInfo(w.transcript().font()).family() << w.transcript().font();
 }
};
QTEST_MAIN(TestProbe)
#include "tst_probe.moc"
