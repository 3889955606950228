#include "FakeServices.h"
#include "ui/chat/InputLine.h"
#include "ui/platform/GameApplication.h"

#include <QKeyEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <memory>
#include <vector>

namespace {

// Holds every key event from the window system as an accessibility bridge does while an
// assistive program listens to the keys: an application filter that keeps the key from
// its receiver and, once let go, posts to that receiver a copy with everything but the stamp.
class HoldingFilter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!event->spontaneous()
            || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        m_held.push_back({ watched,
            std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                key->count()) });
        return true;
    }
    // The oldest held key: handed on as its copy, or taken (a listener used it up).
    void letGo(bool taken = false)
    {
        QVERIFY(!m_held.empty());
        auto [receiver, copy] = std::move(m_held.front());
        m_held.erase(m_held.begin());
        if (!taken && receiver)
            QCoreApplication::postEvent(receiver, copy.release());
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QKeyEvent>>> m_held;
};

} // namespace

// The answer's Enter timed by its own stamp when the application's filters hold the keys and
// hand on copies without stamps, and a key without a stamp that is no such copy timed at its
// handling.
class TestHeldKeyStamps : public QObject
{
    Q_OBJECT

private:
    // The window system's stamps run this far behind the game's clock; each key is handled
    // 1 ms after it went down (unless stalled), so the line learns Offset + 1.
    static constexpr qint64 Offset = 7000;
    static constexpr qint64 Stall = 5000;

    QWidget m_window;
    InputLine* m_line = nullptr;
    FakeClock m_clock;
    HoldingFilter m_filter;
    bool m_holding = false;
    quint64 m_stamp = 100000;

    // A key of the window system, with its stamp, given to the window; with the keys held,
    // its copy is handed on `late` ms after it went down.
    void key(QEvent::Type type, int code, const QString& text, quint32 scanCode, qint64 late = 1)
    {
        QKeyEvent event(type, code, Qt::NoModifier, scanCode, code, 0, text);
        m_stamp += 100; // a key a tenth of a second after the one before
        event.setTimestamp(m_stamp);
        QSpontaneKeyEvent::setSpontaneous(&event);
        m_clock.advance(qint64(m_stamp) + Offset + late - m_clock.monotonicMs());
        QCoreApplication::instance()->notify(m_window.windowHandle(), &event);
        if (m_holding) {
            m_filter.letGo();
            QCoreApplication::sendPostedEvents();
        }
    }
    void tap(int code, const QString& text, quint32 scanCode, qint64 late = 1)
    {
        key(QEvent::KeyPress, code, text, scanCode, late);
        key(QEvent::KeyRelease, code, text, scanCode, 1);
    }
    // Types a word, which teaches the line how the stamps stand to the game's clock.
    void typeWord()
    {
        for (const char letter : { 'c', 'a', 't', 's' })
            tap(QChar(letter).toUpper().unicode(), QString(QChar(letter)), quint32(letter));
    }

private Q_SLOTS:
    void initTestCase()
    {
        auto* layout = new QVBoxLayout(&m_window);
        m_line = new InputLine(&m_window);
        layout->addWidget(m_line);
        m_line->setClock(&m_clock);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
        m_line->setFocus();
        QTRY_VERIFY(m_line->hasFocus());
    }

    void init() { m_line->clear(); }

    void cleanup()
    {
        qApp->removeEventFilter(&m_filter);
        m_holding = false;
    }

    void enterAfterStall_data()
    {
        QTest::addColumn<bool>("holding");
        QTest::newRow("keys handed on at once") << false;
        QTest::newRow("keys held and copied") << true;
    }

    // Stalled for seconds between the Enter and its handling: timed where it went down.
    void enterAfterStall()
    {
        QFETCH(bool, holding);
        if (holding) {
            qApp->installEventFilter(&m_filter); // after the application's own, as the bridge is
            m_holding = true;
        }
        QSignalSpy submitted(m_line, &InputLine::submitted);
        typeWord();
        QCOMPARE(m_line->text(), QStringLiteral("cats"));
        tap(Qt::Key_Return, QStringLiteral("\r"), 36, Stall);
        QCOMPARE(submitted.size(), 1);
        QCOMPARE(submitted.at(0).at(0).value<std::optional<qint64>>(),
            std::optional<qint64>(m_stamp - 100 + Offset + 1));
        const auto* application = qobject_cast<GameApplication*>(qApp);
        QCOMPARE(application->heldKeys().held(), 0);
    }

    // A key without a stamp posted to the window while keys are held is timed at its
    // handling unless it is the copy of a held key, equal to it: an Enter is never given the
    // stamp of another key, nor of a key the line had already.
    void unstampedKeyIsNoCopy()
    {
        qApp->installEventFilter(&m_filter);
        m_holding = true;
        QSignalSpy submitted(m_line, &InputLine::submitted);
        typeWord();
        const auto* application = qobject_cast<GameApplication*>(qApp);
        // The press of X held, its copy not yet handed on.
        m_holding = false;
        key(QEvent::KeyPress, Qt::Key_X, QStringLiteral("x"), 53);
        QCOMPARE(application->heldKeys().held(), 1);
        const auto enter = [this](const QString& text) {
            QCoreApplication::postEvent(m_window.windowHandle(),
                new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, 36, Qt::Key_Return, 0, text));
            QCoreApplication::sendPostedEvents();
        };
        enter(QStringLiteral("\r"));
        // A held Enter, and an Enter that differs from it in its text.
        key(QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"), 36);
        m_filter.letGo(true); // X: taken
        QCOMPARE(application->heldKeys().held(), 2);
        enter(QStringLiteral("\n"));
        QCOMPARE(submitted.size(), 2);
        QCOMPARE(submitted.at(0).at(0).value<std::optional<qint64>>(), std::nullopt);
        QCOMPARE(submitted.at(1).at(0).value<std::optional<qint64>>(), std::nullopt);
        QCOMPARE(application->heldKeys().held(), 2);
        m_filter.letGo(); // the Enter's own copy
        QCoreApplication::sendPostedEvents();
        QCOMPARE(submitted.size(), 3);
        QCOMPARE(submitted.at(2).at(0).value<std::optional<qint64>>(),
            std::optional<qint64>(m_stamp + Offset + 1));
        QCOMPARE(application->heldKeys().held(), 0);
    }
};

int main(int argc, char* argv[])
{
    GameApplication application(argc, argv);
    TestHeldKeyStamps test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_heldkeystamps.moc"
