#include "core/dictionary/DictionaryFile.h"

#include "core/platform/Failure.h"
#include "core/text/FileText.h"
#include "core/text/LineSplitter.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void cannotOpen(const QString& path, const QString& reason)
{
    throw Failure(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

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

constexpr quint64 MaximumSize = quint64(2) << 30;

bool isRefused(mode_t mode)
{
    return !S_ISREG(mode) && !S_ISDIR(mode);
}

} // namespace

DictionaryText DictionaryFile::decode(const QByteArray& bytes)
{
    const QByteArrayView text = FileText::textPart(bytes);
    std::vector<DictionaryText::Span> spans;
    if (text.isValidUtf8()) {
        // All UTF-8: the whole file decodes at once, as every text file of the game does.
        QString decoded = FileText::decode(bytes);
        const QChar* begin = decoded.constData();
        LineSplitter::forEachLine(decoded, [&](QStringView line) {
            spans.push_back({ quint32(line.data() - begin), quint32(line.size()) });
        });
        return DictionaryText(std::move(decoded), std::move(spans));
    }
    const char* data = text.data();
    const qsizetype size = text.size();
    // No line decodes to more characters than it has bytes.
    QString decoded(size, Qt::Uninitialized);
    QChar* const base = decoded.data();
    QChar* out = base;
    spans.reserve(size_t(size / 12 + 16)); // about a line per dozen bytes, grown if need be
    qsizetype begin = 0;
    const auto addLine = [&](qsizetype end) {
        const qsizetype start = out - base;
        out = FileText::decodeLine(QByteArrayView(data + begin, end - begin), out);
        spans.push_back({ quint32(start), quint32((out - base) - start) });
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        addLine(i);
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        begin = i + 1;
    }
    if (begin < size)
        addLine(size);
    decoded.truncate(out - base);
    return DictionaryText(std::move(decoded), std::move(spans));
}

QByteArray DictionaryFile::readBytes(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::stat(native.constData(), &info) == 0 && isRefused(info.st_mode))
        cannotOpen(path, kindOf(info.st_mode));
    // Opened without blocking, so that a file replaced by a FIFO meanwhile cannot hang
    // the program either; what it is, is checked again on the open file.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        cannotOpen(path, QString::fromLocal8Bit(std::strerror(errno))); // the system's own reason
    QFile file;
    if (::fstat(fd, &info) != 0 || isRefused(info.st_mode)) {
        ::close(fd);
        cannotOpen(path, kindOf(info.st_mode));
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        QFile folder(path);
        folder.open(QIODevice::ReadOnly);
        cannotOpen(path, folder.errorString());
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        cannotOpen(path, file.errorString());
    }
    // Only what the file held when it was opened: one that another program keeps
    // appending to is not followed without end.
    if (quint64(info.st_size) > MaximumSize)
        cannotOpen(path, QStringLiteral("It is larger than a dictionary can be (2 GiB)."));
    return file.read(qint64(info.st_size));
}
