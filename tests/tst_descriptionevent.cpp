/*
 * Starts a private dbus-daemon, sends a description text through DescriptionEvent on one
 * connection and checks the signal that arrives on another. initTestCase leaves the bus address in
 * m_address for the rows to connect to, and the slot collects arriving messages in m_received
 * while the event loop runs. The last test needs no bus.
 */
#include "ui/window/DescriptionEvent.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// What the screen reader is sent for a line where announcements queue: the description's
// change event as AT-SPI defines it, with the text itself, on a bus of the test's own.
class TestDescriptionEvent : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // Kept out of the private slots, which QTest would run as tests. Taking the whole QDBusMessage
    // gives access to the path and the sender as well as the arguments.
    void received(const QDBusMessage& message) { m_received.append(message); }

private Q_SLOTS:
    void initTestCase()
    {
        // --nofork keeps the daemon this process's own child, so that terminate() reaches it, and
        // --print-address=1 writes the address to standard output, where it is read below.
        m_bus.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                QStringLiteral("--print-address=1"),
                QStringLiteral("--address=unix:tmpdir=") + m_folder.path() });
        if (!m_bus.waitForStarted(10000))
            QSKIP("no dbus-daemon (package dbus-daemon, which make deps-test installs)");
        QVERIFY(m_bus.waitForReadyRead(10000));
        m_address = QString::fromUtf8(m_bus.readLine().trimmed());
        QVERIFY(!m_address.isEmpty());
    }

    void cleanupTestCase()
    {
        // Qt holds connections by name until they are closed here; the local objects in a test do
        // not close them.
        QDBusConnection::disconnectFromBus(QStringLiteral("sender"));
        QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    void theTextItselfIsSent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a word") << QStringLiteral("кот.");
        QTest::newRow("a verdict") << QStringLiteral(
            "0.23 секунды - от вас получен верный ответ. Общие очки: 4.");
        QTest::newRow("told apart by a blank") << QStringLiteral("кот. ");
    }

    void theTextItselfIsSent()
    {
        QFETCH(QString, text);
        // From the second row on, the name is already in use and the open connection is returned
        // again.
        QDBusConnection sender = QDBusConnection::connectToBus(m_address, QStringLiteral("sender"));
        QDBusConnection listener = QDBusConnection::connectToBus(m_address, QStringLiteral("listener"));
        QVERIFY(sender.isConnected() && listener.isConnected());
        // Empty service and path match any sender and object. The subscription comes before the
        // sending, as a signal is not kept for later listeners.
        QVERIFY(listener.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
            QStringLiteral("PropertyChange"), this, SLOT(received(QDBusMessage))));
        m_received.clear();
        QLineEdit input;
        QVERIFY(DescriptionEvent::send(input, text, QStringLiteral("sender")));
        QTRY_COMPARE(m_received.size(), 1);
        const QDBusMessage& event = m_received.first();
        QVERIFY(event.path().startsWith(QStringLiteral("/org/a11y/atspi/accessible/")));
        QCOMPARE(event.service(), sender.baseService());
        const QList<QVariant> arguments = event.arguments();
        QCOMPARE(arguments.size(), 5);
        QCOMPARE(arguments.at(0).toString(), QStringLiteral("accessible-description"));
        QCOMPARE(arguments.at(1).toInt(), 0);
        QCOMPARE(arguments.at(2).toInt(), 0);
        // A D-Bus variant arrives wrapped in QDBusVariant and is unwrapped first. The comparison
        // is exact, so the trailing blank of "кот. " must survive.
        QCOMPARE(arguments.at(3).value<QDBusVariant>().variant().toString(), text);
        listener.disconnect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
            QStringLiteral("PropertyChange"), this, SLOT(received(QDBusMessage)));
    }

    // No bridge connected: nothing is sent, and the caller knows.
    void withoutABusNothingIsSent()
    {
        QLineEdit input;
        QVERIFY(!DescriptionEvent::send(input, QStringLiteral("кот."), QStringLiteral("no-such-connection")));
    }

private:
    // Holds the bus socket; declared before m_bus, it is destroyed after it.
    QTemporaryDir m_folder;
    QProcess m_bus;
    QString m_address;
    QList<QDBusMessage> m_received;
};

QTEST_MAIN(TestDescriptionEvent)
#include "tst_descriptionevent.moc"
