/*
 * Reads a whole file through one descriptor, testing the path first and then what was really
 * opened. Both tests share one refusal rule, and the mode bits choose the words of the refusal.
 * The size limit and the number of bytes read come from the second test, so they describe the open
 * file.
 */
#include "core/platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("It is a named pipe (FIFO), not a regular file.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("It is a device, not a regular file.");
    if (S_ISSOCK(mode))
        return QStringLiteral("It is a socket, not a regular file.");
    return QStringLiteral("It is not a regular file.");
}

// A folder is left to the file layer, which gives its own reason for it.
bool isRefused(mode_t mode)
{
    return !S_ISREG(mode) && !S_ISDIR(mode);
}

} // namespace

std::optional<QByteArray> RegularFile::read(const QString& path, qint64 maximumSize, QString* reason)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::stat(native.constData(), &info) == 0 && isRefused(info.st_mode)) {
        *reason = kindOf(info.st_mode);
        return std::nullopt;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno)); // the system's own reason
        return std::nullopt;
    }
    if (::fstat(fd, &info) != 0 || isRefused(info.st_mode)) {
        ::close(fd);
        *reason = kindOf(info.st_mode);
        return std::nullopt;
    }
    // A read-only open() of a folder succeeds, so folders get this far; QFile is made to fail on
    // one for its error text.
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        QFile folder(path);
        folder.open(QIODevice::ReadOnly);
        *reason = folder.errorString();
        return std::nullopt;
    }
    QFile file;
    // From here the QFile closes the descriptor, so the returns below need no close of their own.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *reason = file.errorString();
        return std::nullopt;
    }
    // The shift turns bytes into whole MiB: 4194304 >> 20 gives 4.
    if (qint64(info.st_size) > maximumSize) {
        *reason = QStringLiteral("It is larger than %1 MiB.").arg(maximumSize >> 20);
        return std::nullopt;
    }
    return file.read(qint64(info.st_size));
}
