#include "core/settings/FolderLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

FolderLock::FolderLock(const QString& folder, std::chrono::milliseconds wait)
{
    const QByteArray path = QFile::encodeName(folder);
    m_descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_descriptor < 0)
        return;
    // flock() has no time-out of its own: the lock is tried again every few milliseconds
    // until the wait is over. A save takes milliseconds, so the wait is rarely felt.
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(m_descriptor, LOCK_EX | LOCK_NB) == 0) {
            m_locked = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        if (std::chrono::steady_clock::now() >= end)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

FolderLock::~FolderLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor); // releases the lock
}
