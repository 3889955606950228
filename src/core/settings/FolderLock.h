#pragma once

#include <QString>

#include <chrono>

// An exclusive lock on a folder, held while the settings file in it is read again and
// replaced, so that two copies of the game closing at once take turns. The lock is a
// flock() on the folder's own descriptor: no lock file appears beside the settings,
// and a copy that dies holding it releases it with its descriptor.
class FolderLock
{
public:
    // Waits at most the given time for another copy to finish; locked() says whether
    // the lock was had. A folder that cannot be opened is not locked either.
    FolderLock(const QString& folder, std::chrono::milliseconds wait);
    ~FolderLock();

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool locked() const { return m_locked; }

private:
    int m_descriptor = -1;
    bool m_locked = false;
};
