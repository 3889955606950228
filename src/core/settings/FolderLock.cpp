#include "core/settings/FolderLock.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray readProc(const QByteArray& path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.readAll();
}

// The process that holds a flock() on the folder, from the kernel's list of locks
// ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"); 0 when none is found.
pid_t holderOf(const struct stat& folder)
{
    const QList<QByteArray> lines = readProc("/proc/locks").split('\n');
    pid_t sameInode = 0;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A request still waiting ("1: -> FLOCK ...") holds nothing.
        if (fields.size() < 6 || fields.at(1) != "FLOCK" || fields.at(3) != "WRITE")
            continue;
        const QList<QByteArray> file = fields.at(5).split(':');
        if (file.size() != 3 || file.at(2).toULongLong() != quint64(folder.st_ino))
            continue;
        const pid_t pid = pid_t(fields.at(4).toInt());
        bool majorRead = false;
        bool minorRead = false;
        const unsigned int major = file.at(0).toUInt(&majorRead, 16);
        const unsigned int minor = file.at(1).toUInt(&minorRead, 16);
        if (majorRead && minorRead && ::makedev(major, minor) == folder.st_dev)
            return pid;
        // Some file systems (btrfs, overlays) show another device than stat() does.
        sameInode = pid;
    }
    return sameInode;
}

// What can be seen of a process from outside: whether it runs and how far it got.
struct Glimpse
{
    bool stopped = false;
    QByteArray progress; // CPU time and input/output counts
};

std::optional<Glimpse> glimpse(pid_t pid)
{
    const QByteArray folder = "/proc/" + QByteArray::number(pid);
    const QByteArray stat = readProc(folder + "/stat");
    // The command name, in parentheses, may hold spaces: the fields follow its last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const QByteArray state = fields.at(0);
    if (state == "Z" || state == "X")
        return std::nullopt; // ended: its lock goes with it
    Glimpse seen;
    seen.stopped = state == "T" || state == "t";
    seen.progress = fields.at(11) + ' ' + fields.at(12) + ' ' + readProc(folder + "/io");
    return seen;
}

} // namespace

FolderLock::FolderLock(const QString& folder, Milliseconds most)
{
    const QByteArray path = QFile::encodeName(folder);
    m_descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_descriptor < 0)
        return;
    struct stat info
    {
    };
    if (::fstat(m_descriptor, &info) != 0)
        return;
    // flock() has no time-out of its own: the lock is tried again every few milliseconds,
    // and between the tries the holder is looked at. A save takes milliseconds, so the
    // wait is rarely felt.
    const auto start = Clock::now();
    pid_t holder = 0;
    Glimpse last;
    auto sameSince = start; // since when the holder is stopped, unseen or without progress
    for (;;) {
        if (::flock(m_descriptor, LOCK_EX | LOCK_NB) == 0) {
            m_locked = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        m_busy = true;
        const auto now = Clock::now();
        if (now - start >= most)
            return;
        const pid_t seenHolder = holderOf(info);
        const std::optional<Glimpse> seen = seenHolder > 0 ? glimpse(seenHolder) : std::nullopt;
        if (seenHolder != holder || !seen || seen->stopped != last.stopped || seen->progress != last.progress)
            sameSince = now;
        holder = seenHolder;
        last = seen.value_or(Glimpse {});
        const auto still = now - sameSince;
        if (!seen && still >= UnknownWait)
            return;
        if (seen && seen->stopped && still >= StoppedWait)
            return;
        if (seen && still >= StalledWait)
            return;
        std::this_thread::sleep_for(Milliseconds(5));
    }
}

FolderLock::~FolderLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor); // releases the lock
}
