#include "ui/window/ToolkitWarmUp.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A session bus address that counts the clients that reach it and hangs up on each at
// once, so that a client gives up instead of waiting for an answer.
class RefusingBus
{
public:
    explicit RefusingBus(const QString& path)
        : m_socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
        m_listening = m_socket >= 0
            && ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
            && ::listen(m_socket, 8) == 0;
        if (m_listening) {
            m_accepting = std::thread([this] {
                for (int client; (client = ::accept(m_socket, nullptr, nullptr)) >= 0;) {
                    ++m_clients;
                    ::close(client);
                }
            });
        }
    }
    ~RefusingBus()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        if (m_accepting.joinable())
            m_accepting.join();
        ::close(m_socket);
    }
    RefusingBus(const RefusingBus&) = delete;
    RefusingBus& operator=(const RefusingBus&) = delete;

    bool listening() const { return m_listening; }
    int clients() const { return m_clients; }

private:
    int m_socket;
    bool m_listening = false;
    std::atomic<int> m_clients { 0 };
    std::thread m_accepting;
};

} // namespace

// The start-up's warm-up opens the session bus where the accessibility bridge is going to
// open it anyway, and nowhere else: a headless start must not reach (or, under X, launch)
// a bus. The rows run in this order: once a client has tried the bus, the process keeps
// that connection, so the one row that reaches it comes last.
class TestToolkitWarmUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + m_folder.filePath(QStringLiteral("bus")).toLocal8Bit());
    }

    void theSessionBus_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("reached");
        QTest::newRow("offscreen") << QStringLiteral("offscreen") << false;
        QTest::newRow("minimal") << QStringLiteral("minimal") << false;
        QTest::newRow("linuxfb") << QStringLiteral("linuxfb") << false;
        QTest::newRow("xcb") << QStringLiteral("xcb") << true;
    }

    void theSessionBus()
    {
        QFETCH(QString, platform);
        QFETCH(bool, reached);
        QFile::remove(m_folder.filePath(QStringLiteral("bus")));
        const RefusingBus bus(m_folder.filePath(QStringLiteral("bus")));
        QVERIFY(bus.listening());
        {
            // Waits for its threads when it goes: whatever it tried has been tried by then.
            const ToolkitWarmUp warmUp(platform);
        }
        QCOMPARE(bus.clients() > 0, reached);
    }

    void platformsWithTheBridge_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("usesBus");
        QTest::newRow("xcb") << QStringLiteral("xcb") << true;
        QTest::newRow("wayland") << QStringLiteral("wayland") << true;
        QTest::newRow("wayland-egl") << QStringLiteral("wayland-egl") << true;
        QTest::newRow("offscreen") << QStringLiteral("offscreen") << false;
        QTest::newRow("minimal") << QStringLiteral("minimal") << false;
        QTest::newRow("eglfs") << QStringLiteral("eglfs") << false;
        QTest::newRow("vnc") << QStringLiteral("vnc") << false;
    }

    void platformsWithTheBridge()
    {
        QFETCH(QString, platform);
        QFETCH(bool, usesBus);
        QCOMPARE(ToolkitWarmUp::platformUsesSessionBus(platform), usesBus);
    }

private:
    QTemporaryDir m_folder;
};

QTEST_MAIN(TestToolkitWarmUp)
#include "tst_toolkitwarmup.moc"
