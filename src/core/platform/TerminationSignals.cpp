/*
 * Carries a POSIX signal to the event loop as one byte through a socket pair. The handler writes
 * the number at one end; a notifier on the other end has readPipe() emit it. The handler gets no
 * object pointer, so the pair is shared by the process: it is made before the handlers go in and
 * closed after they are taken out.
 */
#include "core/platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One pipe for the process: [0] is read on the event loop, [1] written by the handler.
int pipeEnds[2] = { -1, -1 };
constexpr std::array<int, 3> Watched { SIGTERM, SIGINT, SIGHUP };

extern "C" void onTerminationSignal(int number)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (pipeEnds[0] >= 0)
        return; // one watcher per process
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0)
        return;
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : Watched) {
        // A signal the program was started to ignore (nohup, a background job) stays ignored.
        struct sigaction previous = {};
        if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(number, &action, nullptr);
        m_handled.append(number);
    }
}

TerminationSignals::~TerminationSignals()
{
    // A second watcher has no notifier and must leave the first one's handlers and pair alone.
    if (!m_notifier)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : std::as_const(m_handled))
        ::sigaction(number, &action, nullptr);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignals::readPipe()
{
    unsigned char byte = 0;
    // The end is non-blocking, so read() fails once drained and the loop stops; waiting bytes 15
    // and 2 give two emissions.
    while (::read(pipeEnds[0], &byte, 1) == 1)
        Q_EMIT terminationRequested(byte);
}
