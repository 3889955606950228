/*
 * Reads a whole file into memory after checking its type twice, first by path and then on the open
 * descriptor. The size limit and the buffer both rely on the second look, so they describe the
 * very file being read. Each refusal fills *reason and returns nothing; a successful read leaves
 * *reason untouched.
 */
#include "core/platform/RegularFile.h"

#include "core/platform/FileDescriptor.h"
#include "core/platform/SystemReason.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("Это именованный канал (FIFO), а не обычный файл.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("Это устройство, а не обычный файл.");
    if (S_ISSOCK(mode))
        return QStringLiteral("Это сокет, а не обычный файл.");
    if (S_ISDIR(mode))
        return QStringLiteral("Это папка, а не файл.");
    return QStringLiteral("Это не обычный файл.");
}

} // namespace

std::optional<QByteArray> RegularFile::read(const QString& path, qint64 maximumSize, QString* reason)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info
    {
    };
    // A failed stat is passed over here: the open that follows decides, and its errno gives the
    // reason.
    if (::stat(native.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        *reason = kindOf(info.st_mode);
        return std::nullopt;
    }
    const FileDescriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        *reason = SystemReason::of(errno);
        return std::nullopt;
    }
    // Swapped between the two looks: the open file is the one that counts.
    if (::fstat(fd.get(), &info) != 0) {
        *reason = SystemReason::of(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        *reason = kindOf(info.st_mode);
        return std::nullopt;
    }
    // A file of exactly maximumSize passes. The shift turns bytes into whole MiB, rounded down:
    // 16777216 gives 16, 1500000 gives 1.
    if (qint64(info.st_size) > maximumSize) {
        *reason = QStringLiteral("Файл больше %1 МиБ.").arg(maximumSize >> 20);
        return std::nullopt;
    }
    // As many bytes as the file held when it was opened; less if it shrank meanwhile.
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *reason = SystemReason::of(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    // Cuts off the unfilled tail, whose bytes were never initialised: 100 bytes expected and 60
    // read leave 60.
    bytes.truncate(got);
    return bytes;
}
