#pragma once

#include <QString>

#include <chrono>

// An exclusive lock on a folder, held while the settings file in it is read again and
// replaced, so that two copies of the game closing at once take turns. The lock is a
// flock() on the folder's own descriptor: no lock file appears beside the settings,
// and a copy that dies holding it releases it with its descriptor.
//
// A copy waits for the lock as long as the copy that holds it lives and gets on with
// its save; it stops waiting when the holder is stopped (SIGSTOP, a debugger) for
// StoppedWait, shows no sign of progress for StalledWait, or cannot be found at all
// (another system's lock on a shared folder) for UnknownWait; and never waits longer
// than the most it is given.
class FolderLock
{
public:
    using Milliseconds = std::chrono::milliseconds;
    static constexpr Milliseconds StoppedWait { 1000 };
    static constexpr Milliseconds UnknownWait { 3000 };
    static constexpr Milliseconds StalledWait { 10000 };
    static constexpr Milliseconds MostWait { 60000 };

    // locked() says whether the lock was had. A folder that cannot be opened is not
    // locked either. A wait of 0 tries once.
    explicit FolderLock(const QString& folder, Milliseconds most = MostWait);
    ~FolderLock();

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool locked() const { return m_locked; }
    // Not had because another holds it and was not waited for (a folder that cannot be
    // opened, or another error, is no such case).
    bool busy() const { return m_busy && !m_locked; }

private:
    int m_descriptor = -1;
    bool m_locked = false;
    bool m_busy = false;
};
