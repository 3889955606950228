#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading a file the player names or may have replaced by hand. Only a regular file
// is read: a FIFO would block the open until some writer comes, a device never ends,
// so anything that is not a regular file is refused before opening, and checked again
// on the open file (opened without blocking), in case it was swapped meanwhile.
class RegularFile
{
public:
    // The file's bytes, as many as it held when it was opened (one that another program
    // keeps appending to is not followed without end), or nothing with the reason in
    // *reason, a Russian sentence: the system's (SystemReason), what the path is instead
    // of a regular file, or that the file is larger than maximumSize.
    static std::optional<QByteArray> read(const QString& path, qint64 maximumSize, QString* reason);
};
