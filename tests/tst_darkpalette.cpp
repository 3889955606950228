#include "WindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

namespace {

// A dark desktop as Fusion users set it up (the colours of the usual dark Fusion scheme).
QPalette darkPalette()
{
    QPalette dark;
    const QColor window(0x35, 0x35, 0x35);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::ToolTipBase, Qt::white);
    dark.setColor(QPalette::ToolTipText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::BrightText, Qt::red);
    dark.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    dark.setColor(QPalette::Mid, QColor(0x25, 0x25, 0x25));
    dark.setColor(QPalette::Dark, QColor(0x19, 0x19, 0x19));
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        dark.setColor(QPalette::Disabled, role, QColor(0x7F, 0x7F, 0x7F));
    return dark;
}

double luminance(const QColor& colour)
{
    return 0.2126 * colour.redF() + 0.7152 * colour.greenF() + 0.0722 * colour.blueF();
}

// What a label's text is drawn on: its own background where it fills one, else the nearest
// widget above it that does.
QColor backgroundBehind(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(w->backgroundRole());
    }
    return {};
}

} // namespace

// The window keeps the colours its layout gives it (silver, black text, white fields, the
// chosen colours) whatever palette the desktop hands the program: under a dark Fusion scheme it
// looks exactly as under the light one, and no label's text is drawn in its background's colour.
class TestDarkPalette : public QObject
{
    Q_OBJECT

    struct Look
    {
        QImage image;
        QStringList unreadable;
    };

    // The window as the desktop's palette leaves it: its picture, and the labels whose text
    // is drawn in the colour of what lies behind it, or hardly differs from it.
    static Look lookUnder(const QPalette& desktop)
    {
        QApplication::setPalette(desktop);
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        Look look;
        if (!QTest::qWaitForWindowExposed(&window))
            return look;
        const QList<QWidget*> controls = window.findChildren<QWidget*>();
        for (const QWidget* control : controls) {
            QString text;
            if (const auto* label = qobject_cast<const QLabel*>(control))
                text = label->text();
            else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
                text = button->text();
            else if (const auto* group = qobject_cast<const QGroupBox*>(control))
                text = group->title();
            if (text.trimmed().isEmpty() || !control->isVisibleTo(&window))
                continue;
            const QColor ink = control->palette().color(control->foregroundRole());
            const QColor paper
                = qobject_cast<const QAbstractButton*>(control) && !control->inherits("QCheckBox")
                ? control->palette().color(QPalette::Button)
                : backgroundBehind(control);
            // A colour label shows the colour the player chose, on its own background; every
            // other text is black on silver or white.
            const bool chosen = control->inherits("ClickableLabel");
            if (ink == paper || (!chosen && qAbs(luminance(ink) - luminance(paper)) < 0.4))
                look.unreadable << QStringLiteral("%1 (%2 on %3)").arg(text, ink.name(), paper.name());
        }
        look.image = window.grab().toImage();
        return look;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // A steady caret: the two pictures must not differ by a blink.
        QApplication::setCursorFlashTime(0);
    }

    void theWindowLooksTheSameUnderADarkPalette()
    {
        const Look light = lookUnder(QApplication::style()->standardPalette());
        const Look dark = lookUnder(darkPalette());
        QVERIFY(!light.image.isNull() && !dark.image.isNull());
        QCOMPARE(dark.image.size(), light.image.size());
        int differing = 0;
        for (int y = 0; y < light.image.height(); ++y) {
            for (int x = 0; x < light.image.width(); ++x)
                differing += light.image.pixel(x, y) != dark.image.pixel(x, y);
        }
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    }

    void everyLabelIsReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light desktop") << false;
        QTest::newRow("dark desktop") << true;
    }

    void everyLabelIsReadable()
    {
        QFETCH(bool, dark);
        const Look look = lookUnder(dark ? darkPalette() : QApplication::style()->standardPalette());
        QVERIFY(!look.image.isNull());
        QVERIFY2(look.unreadable.isEmpty(), qPrintable(look.unreadable.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestDarkPalette)
#include "tst_darkpalette.moc"
