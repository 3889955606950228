#include "core/platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace {
void setDisposition(int number, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
}

bool isIgnored(int number)
{
    struct sigaction current = {};
    ::sigaction(number, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}
} // namespace

// SIGTERM, SIGINT and SIGHUP reach the event loop as a Qt signal; a signal the program was
// started to ignore (nohup, a background job) stays ignored.
class TestTerminationSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachSignalReachesTheEventLoop_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void eachSignalReachesTheEventLoop()
    {
        QFETCH(int, number);
        TerminationSignals watcher;
        QVERIFY(watcher.isWatching());
        QSignalSpy requested(&watcher, &TerminationSignals::terminationRequested);
        ::raise(number);
        QVERIFY(requested.wait(5000));
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toInt(), number);
    }

    void anIgnoredSignalStaysIgnored()
    {
        setDisposition(SIGHUP, SIG_IGN);
        {
            TerminationSignals watcher;
            QVERIFY(watcher.isWatching());
            QVERIFY(isIgnored(SIGHUP));
            QSignalSpy requested(&watcher, &TerminationSignals::terminationRequested);
            ::raise(SIGHUP); // ignored: the process goes on, nothing is requested
            ::raise(SIGTERM);
            QVERIFY(requested.wait(5000));
            QCoreApplication::processEvents();
            QCOMPARE(requested.size(), 1);
            QCOMPARE(requested.at(0).at(0).toInt(), int(SIGTERM));
        }
        // The watcher gone, the ignored signal is still ignored and the others are back
        // to their defaults.
        QVERIFY(isIgnored(SIGHUP));
        struct sigaction term = {};
        ::sigaction(SIGTERM, nullptr, &term);
        QVERIFY(term.sa_handler == SIG_DFL);
        setDisposition(SIGHUP, SIG_DFL);
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
