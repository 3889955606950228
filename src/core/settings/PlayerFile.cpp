#include "core/settings/PlayerFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Links followed in a row at most, as the kernel's own limit for a path.
constexpr int MaximumLinks = 40;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// read() until count bytes or the end; *error holds the reason when an error stopped it.
qint64 readSome(int fd, char* into, qint64 count, int* error)
{
    *error = 0;
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, into + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = errno;
            break;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The file read line by line, each line kept up to LineLimit bytes.
PlayerFile::Contents readByLines(int fd)
{
    PlayerFile::Contents contents;
    contents.state = PlayerFile::State::Complete;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 lineLength = 0; // bytes of the current line so far, kept or not
    bool cut = false;
    qint64 total = 0;
    for (;;) {
        if (total >= PlayerFile::ReadLimit || contents.bytes.size() >= PlayerFile::KeptLimit) {
            contents.state = PlayerFile::State::Partial;
            contents.reason = QStringLiteral("Only its first %1 MiB were read.").arg(total >> 20);
            return contents;
        }
        int error = 0;
        const qint64 n = readSome(fd, chunk.data(), chunk.size(), &error);
        total += n;
        const char* p = chunk.constData();
        const char* const end = p + n;
        while (p != end) {
            const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            const char* stop = newline ? newline + 1 : end;
            const qint64 length = stop - p;
            const qint64 content = newline ? length - 1 : length;
            const qint64 room = std::max<qint64>(0, PlayerFile::LineLimit - lineLength);
            contents.bytes.append(p, qsizetype(std::min(room, content)));
            if (content > room)
                cut = true;
            if (newline)
                contents.bytes.append('\n');
            lineLength = newline ? 0 : lineLength + length;
            p = stop;
        }
        if (error != 0) {
            contents.state = total == 0 ? PlayerFile::State::Unreadable : PlayerFile::State::Partial;
            contents.reason = systemReason(error);
            return contents;
        }
        if (n == 0)
            break;
    }
    if (cut) {
        contents.state = PlayerFile::State::Partial;
        contents.reason = QStringLiteral("It holds lines longer than %1 KiB, which were not read whole.")
                              .arg(PlayerFile::LineLimit >> 10);
    }
    return contents;
}

QString linkTarget(const QString& link)
{
    const QByteArray native = QFile::encodeName(link);
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(native.constData(), target.data(), size_t(target.size()));
    if (n < 0 || n >= target.size())
        return QString();
    target.truncate(n);
    const QString path = QFile::decodeName(target);
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    return QDir::cleanPath(QFileInfo(link).absolutePath() + u'/' + path);
}

// Renames name in the folder to name + suffix, or that and a number, never over another
// file; returns the new name, or nothing.
QString moveAside(int folder, const QString& fileName, const QString& suffix)
{
    const QByteArray name = QFile::encodeName(fileName);
    for (int number = 1; number < 100; ++number) {
        const QString asideName
            = fileName + suffix + (number > 1 ? u'-' + QString::number(number) : QString());
        const QByteArray aside = QFile::encodeName(asideName);
        int moved = ::renameat2(folder, name.constData(), folder, aside.constData(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) {
            // A file system without that rename: linked under the new name, then the old name removed.
            moved = ::linkat(folder, name.constData(), folder, aside.constData(), 0);
            if (moved == 0)
                ::unlinkat(folder, name.constData(), 0);
        }
        if (moved == 0)
            return asideName;
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

enum class Outcome { Written, Failed, Unsupported };

// Writes the bytes to a new file in the folder and renames it over fileName. An unnamed
// file (O_TMPFILE) is named only once it is complete, through /proc/self/fd; where the file
// system or a missing /proc does not allow that, the answer is Unsupported and a named
// file is used instead.
Outcome replaceFile(int folder, const QString& fileName, const QByteArray& bytes,
    const struct stat* keepModeOf, const QString& keepOldAs, bool unnamedFile)
{
    const QByteArray name = QFile::encodeName(fileName);
    const auto tempName = [&name]() -> QByteArray {
        return name + ".tmp-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    };
    QByteArray temp;
    bool named = false;
    int fd = -1;
    if (unnamedFile) {
#ifdef O_TMPFILE
        fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#endif
        if (fd < 0)
            return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? Outcome::Unsupported
                                                                             : Outcome::Failed;
    }
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = tempName();
        fd = ::openat(folder, temp.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
        named = fd >= 0;
        if (fd < 0 && errno != EEXIST)
            return Outcome::Failed;
    }
    const Descriptor file(fd);
    if (!file.valid())
        return Outcome::Failed;
    const auto fail = [&] {
        if (named)
            ::unlinkat(folder, temp.constData(), 0);
        return Outcome::Failed;
    };
    if (keepModeOf)
        ::fchmod(file.get(), keepModeOf->st_mode & 07777);
    if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0)
        return fail();
    // An unnamed file gets its name only now, so that a save cut short leaves nothing behind.
    for (int attempt = 0; !named && attempt < 100; ++attempt) {
        temp = tempName();
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.get());
        if (::linkat(AT_FDCWD, self.constData(), folder, temp.constData(), AT_SYMLINK_FOLLOW) == 0)
            named = true;
        else if (errno != EEXIST)
            return Outcome::Unsupported;
    }
    if (!named)
        return Outcome::Failed;
    // The old file goes aside only once the new one is complete beside it.
    if (!keepOldAs.isEmpty() && moveAside(folder, fileName, keepOldAs).isEmpty())
        return fail();
    // rename() replaces the name itself: a link there is replaced, never followed.
    if (::renameat(folder, temp.constData(), folder, name.constData()) != 0)
        return fail();
    // The new name reaches the disk only with the folder.
    ::fsync(folder);
    return Outcome::Written;
}

} // namespace

QString PlayerFile::followedPath(const QString& path, bool* foreignLink)
{
    if (foreignLink)
        *foreignLink = false;
    QString current = QFileInfo(path).absoluteFilePath();
    for (int links = 0; links < MaximumLinks; ++links) {
        struct stat info
        {
        };
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        if (info.st_uid != ::geteuid()) {
            if (foreignLink)
                *foreignLink = true;
            return current;
        }
        const QString target = linkTarget(current);
        if (target.isEmpty())
            return current;
        current = target;
    }
    return current;
}

PlayerFile::Contents PlayerFile::read(const QString& path)
{
    Contents contents;
    bool foreign = false;
    const QString followed = followedPath(path, &foreign);
    if (foreign)
        return contents; // what someone else's link points to is not the player's settings
    const QByteArray native = QFile::encodeName(followed);
    struct stat info
    {
    };
    // Anything but a regular file (a FIFO would block, a device never ends) holds no settings.
    if (::lstat(native.constData(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            contents.state = State::Unreadable;
            contents.reason = systemReason(errno);
        }
        return contents;
    }
    if (!S_ISREG(info.st_mode))
        return contents;
    // Not following a link that appeared meanwhile, not waiting on a FIFO swapped in.
    const Descriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno != ENOENT && errno != ELOOP) {
            contents.state = State::Unreadable;
            contents.reason = systemReason(errno);
        }
        return contents;
    }
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return contents;
    if (qint64(info.st_size) > WholeReadLimit)
        return readByLines(fd.get());
    // As many bytes as the file held when it was opened: one that grows meanwhile is not followed.
    contents.bytes.resize(qsizetype(info.st_size));
    int error = 0;
    const qint64 n = readSome(fd.get(), contents.bytes.data(), contents.bytes.size(), &error);
    contents.bytes.truncate(qsizetype(n));
    contents.state = State::Complete;
    if (error != 0) {
        // An I/O error: what came before it is read, the rest is not.
        contents.state = n > 0 ? State::Partial : State::Unreadable;
        contents.reason = systemReason(error);
    }
    return contents;
}

bool PlayerFile::write(const QString& path, const QByteArray& bytes, const QString& keepOldAs)
{
    const QFileInfo target(followedPath(path));
    const QByteArray folderPath = QFile::encodeName(target.absolutePath());
    const QByteArray name = QFile::encodeName(target.fileName());
    const Descriptor folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return false;

    // The file keeps its permissions when it is the player's own regular file.
    struct stat old
    {
    };
    const bool keepMode = ::fstatat(folder.get(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(old.st_mode) && old.st_uid == ::geteuid();

#ifdef O_TMPFILE
    const Outcome unnamed
        = replaceFile(folder.get(), target.fileName(), bytes, keepMode ? &old : nullptr, keepOldAs, true);
    if (unnamed != Outcome::Unsupported)
        return unnamed == Outcome::Written;
#endif
    return replaceFile(folder.get(), target.fileName(), bytes, keepMode ? &old : nullptr, keepOldAs, false)
        == Outcome::Written;
}

QString PlayerFile::keepAside(const QString& path, const QString& suffix)
{
    const QFileInfo target(followedPath(path));
    const QByteArray folderPath = QFile::encodeName(target.absolutePath());
    const Descriptor folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return QString();
    const QString asideName = moveAside(folder.get(), target.fileName(), suffix);
    if (asideName.isEmpty())
        return QString();
    ::fsync(folder.get());
    return target.absolutePath() + u'/' + asideName;
}
