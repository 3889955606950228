#include "core/settings/PlayerFile.h"

#include "core/platform/FileDescriptor.h"
#include "core/platform/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Links followed in a row at most, as the kernel's own limit for a path.
constexpr int MaximumLinks = 40;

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
            contents.reason = QStringLiteral("Прочитаны только первые %1 МиБ.").arg(total >> 20);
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
            contents.reason = SystemReason::of(error);
            return contents;
        }
        if (n == 0)
            break;
    }
    if (cut) {
        contents.state = PlayerFile::State::Partial;
        contents.reason = QStringLiteral("В нем есть строки длиннее %1 КиБ, они прочитаны не целиком.")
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

// The user who owns the path itself (a link is not followed), by name where it has one.
QString ownerName(const QString& path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    if (const struct passwd* user = ::getpwuid(info.st_uid))
        return QString::fromLocal8Bit(user->pw_name);
    return QString::number(info.st_uid);
}

PlayerFile::SyncHook syncHook = nullptr;

int syncDescriptor(int fd, PlayerFile::Sync what)
{
    if (syncHook)
        syncHook(what);
    return ::fsync(fd);
}

QByteArray randomName(const QByteArray& base)
{
    return base + QFile::encodeName(PlayerFile::TemporaryInfix)
        + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name fileName + suffix, or that and a number when taken.
QByteArray asideName(const QString& fileName, const QString& suffix, int number)
{
    return QFile::encodeName(fileName + suffix + (number > 1 ? u'-' + QString::number(number) : QString()));
}

// Renames name in the folder to an aside name, never over another file; for a file
// system that cannot give a file a second name.
bool moveAside(int folder, const QString& fileName, const QString& suffix, QByteArray* movedTo)
{
    const QByteArray name = QFile::encodeName(fileName);
    for (int number = 1; number < 100; ++number) {
        const QByteArray aside = asideName(fileName, suffix, number);
        *movedTo = aside;
        int moved = ::renameat2(folder, name.constData(), folder, aside.constData(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) {
            // A file system without that rename: linked under the new name, then the old name removed.
            moved = ::linkat(folder, name.constData(), folder, aside.constData(), 0);
            if (moved == 0)
                ::unlinkat(folder, name.constData(), 0);
        }
        if (moved == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// How the old file was given its aside name.
enum class Aside {
    None, // nothing to keep
    Linked, // a second name: the file keeps its own until the new one takes it
    AlreadyLinked, // that second name was there already
    Exchange, // the new file stands under the aside name, to swap names with the old
    Moved, // moved: the file system can do neither
    Failed,
};

// Gives the old file in the folder a name beside it, never replacing a file: the first
// aside name that is free, or one that names this very file already (a save cut short
// after it). The old file keeps its own name meanwhile, so that the name never stands
// empty: it gets a second name (a hard link) where it may; where it may not (a file of
// another user's, with the kernel's protected hard links), the new file temp is linked
// under the aside name instead, and *aside tells the caller to swap the two names.
Aside putAside(
    int folder, const QString& fileName, const QByteArray& temp, const QString& suffix, QByteArray* aside)
{
    const QByteArray name = QFile::encodeName(fileName);
    struct stat current
    {
    };
    if (::fstatat(folder, name.constData(), &current, AT_SYMLINK_NOFOLLOW) != 0)
        return Aside::Failed;
    bool linkRefused = false;
    for (int number = 1; number < 100; ++number) {
        *aside = asideName(fileName, suffix, number);
        struct stat taken
        {
        };
        if (::fstatat(folder, aside->constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
            if (sameFile(taken, current))
                return Aside::AlreadyLinked;
            continue;
        }
        if (errno != ENOENT)
            return Aside::Failed;
        if (!linkRefused && ::linkat(folder, name.constData(), folder, aside->constData(), 0) == 0)
            return Aside::Linked;
        if (!linkRefused && errno == EEXIST)
            continue;
        linkRefused = true;
        if (::linkat(folder, temp.constData(), folder, aside->constData(), 0) == 0)
            return Aside::Exchange;
        if (errno == EEXIST)
            continue;
        break;
    }
    return moveAside(folder, fileName, suffix, aside) ? Aside::Moved : Aside::Failed;
}

// The mode of the new file: the old file's where it is the player's own and the player
// may read and write it, else the player's alone (0600); a file the game writes is never one
// it cannot read again. With no old file, the mode the process's umask gives.
mode_t modeFor(int fd, const struct stat* old)
{
    if (old) {
        const mode_t mode = old->st_mode & 0777;
        return old->st_uid == ::geteuid() && (mode & 0600) == 0600 ? mode : 0600;
    }
    struct stat made
    {
    };
    if (::fstat(fd, &made) != 0)
        return 0600;
    return (made.st_mode & 0777) | 0600;
}

enum class Outcome { Written, Failed, Unsupported };

// Opens a new file for writing in the folder: unnamed (O_TMPFILE) when asked, else under
// a random temporary name, which *temp then holds.
int openNew(int folder, const QByteArray& base, bool unnamedFile, QByteArray* temp, Outcome* failure)
{
    temp->clear();
    if (unnamedFile) {
        int fd = -1;
#ifdef O_TMPFILE
        fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
        errno = EOPNOTSUPP;
#endif
        if (fd < 0)
            *failure = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? Outcome::Unsupported
                                                                                 : Outcome::Failed;
        return fd;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = randomName(base);
        const int fd
            = ::openat(folder, temp->constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    temp->clear();
    *failure = Outcome::Failed;
    return -1;
}

// Gives an unnamed file the name, through /proc/self/fd; Unsupported where that cannot be
// done (no /proc), Failed when the name is taken.
Outcome nameUnnamed(int fd, int folder, const QByteArray& name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return Outcome::Written;
    return errno == EEXIST ? Outcome::Failed : Outcome::Unsupported;
}

// Writes the bytes to a new file in the folder and renames it over fileName. An unnamed
// file (O_TMPFILE) is named only once it is complete; where the file system or a missing
// /proc does not allow that, the answer is Unsupported and a named file is used instead.
Outcome replaceFile(int folder, const QString& fileName, const QByteArray& bytes,
    const struct stat* keepModeOf, const QString& keepOldAs, bool unnamedFile,
    const std::function<bool(quint64)>& beforeReplacing)
{
    const QByteArray name = QFile::encodeName(fileName);
    QByteArray temp;
    Outcome failure = Outcome::Failed;
    const FileDescriptor file(openNew(folder, name, unnamedFile, &temp, &failure));
    if (!file.valid())
        return failure;
    bool named = !temp.isEmpty();
    const auto fail = [&] {
        if (named)
            ::unlinkat(folder, temp.constData(), 0);
        return Outcome::Failed;
    };
    ::fchmod(file.get(), modeFor(file.get(), keepModeOf));
    if (!writeAll(file.get(), bytes) || syncDescriptor(file.get(), PlayerFile::Sync::File) != 0)
        return fail();
    // An unnamed file gets its name only now, so that a save cut short leaves nothing behind.
    for (int attempt = 0; !named && attempt < 100; ++attempt) {
        temp = randomName(name);
        const Outcome linked = nameUnnamed(file.get(), folder, temp);
        if (linked == Outcome::Unsupported)
            return Outcome::Unsupported;
        named = linked == Outcome::Written;
    }
    if (!named)
        return Outcome::Failed;
    struct stat made
    {
    };
    if (::fstat(file.get(), &made) != 0)
        return fail();
    // The old file goes aside only once the new one is complete beside it, and keeps
    // its own name until the new one takes it.
    QByteArray aside;
    const Aside kept
        = keepOldAs.isEmpty() ? Aside::None : putAside(folder, fileName, temp, keepOldAs, &aside);
    if (kept == Aside::Failed)
        return fail();
    // A save that fails from here on takes back the aside name it gave.
    const auto failAside = [&] {
        if (kept == Aside::Linked || kept == Aside::Exchange)
            ::unlinkat(folder, aside.constData(), 0);
        else if (kept == Aside::Moved)
            ::renameat2(folder, aside.constData(), folder, name.constData(), RENAME_NOREPLACE);
        return fail();
    };
    if (beforeReplacing && !beforeReplacing(quint64(made.st_ino)))
        return failAside();
    if (kept == Aside::Exchange) {
        // One step: the new file takes the name, the old one the aside name.
        if (::renameat2(folder, aside.constData(), folder, name.constData(), RENAME_EXCHANGE) != 0)
            return failAside();
        ::unlinkat(folder, temp.constData(), 0);
    } else if (::renameat(folder, temp.constData(), folder, name.constData()) != 0) {
        // rename() replaces the name itself: a link there is replaced, never followed.
        return failAside();
    }
    // The new name reaches the disk only with the folder.
    syncDescriptor(folder, PlayerFile::Sync::Folder);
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
    if (foreign) {
        // What someone else's link points to is not the player's settings.
        contents.state = State::ForeignLink;
        contents.reason = ownerName(followed);
        return contents;
    }
    const QByteArray native = QFile::encodeName(followed);
    struct stat info
    {
    };
    // Anything but a regular file (a FIFO would block, a device never ends) holds no settings.
    if (::lstat(native.constData(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            contents.state = State::Unreadable;
            contents.reason = SystemReason::of(errno);
        }
        return contents;
    }
    if (!S_ISREG(info.st_mode))
        return contents;
    // Not following a link that appeared meanwhile, not waiting on a FIFO swapped in.
    const FileDescriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno != ENOENT && errno != ELOOP) {
            contents.state = State::Unreadable;
            contents.reason = SystemReason::of(errno);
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
        contents.reason = SystemReason::of(error);
    }
    return contents;
}

bool PlayerFile::write(const QString& path, const QByteArray& bytes, const QString& keepOldAs,
    const std::function<bool(quint64 identity)>& beforeReplacing)
{
    const QFileInfo target(followedPath(path));
    const QByteArray folderPath = QFile::encodeName(target.absolutePath());
    const QByteArray name = QFile::encodeName(target.fileName());
    const FileDescriptor folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return false;

    // The old regular file decides the new one's permissions.
    struct stat old
    {
    };
    const bool keepMode
        = ::fstatat(folder.get(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);

    const Outcome unnamed = replaceFile(
        folder.get(), target.fileName(), bytes, keepMode ? &old : nullptr, keepOldAs, true, beforeReplacing);
    if (unnamed != Outcome::Unsupported)
        return unnamed == Outcome::Written;
    return replaceFile(folder.get(), target.fileName(), bytes, keepMode ? &old : nullptr, keepOldAs, false,
               beforeReplacing)
        == Outcome::Written;
}

QString PlayerFile::asideName(const QString& path, const QString& keepOldAs)
{
    const QFileInfo target(followedPath(path));
    const QByteArray folder = QFile::encodeName(target.absolutePath()) + '/';
    struct stat current
    {
    };
    const bool there = ::lstat(QFile::encodeName(target.absoluteFilePath()).constData(), &current) == 0;
    for (int number = 1; number < 100; ++number) {
        const QByteArray name = ::asideName(target.fileName(), keepOldAs, number);
        struct stat taken
        {
        };
        const QByteArray candidate = folder + name;
        if (::lstat(candidate.constData(), &taken) != 0 || (there && sameFile(taken, current)))
            return QFile::decodeName(name);
    }
    return target.fileName() + keepOldAs;
}

bool PlayerFile::create(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    const QByteArray folderPath = QFile::encodeName(target.absolutePath());
    const QByteArray name = QFile::encodeName(target.fileName());
    const FileDescriptor folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return false;
    for (const bool unnamedFile : { true, false }) {
        QByteArray temp;
        Outcome failure = Outcome::Failed;
        const FileDescriptor file(openNew(folder.get(), name, unnamedFile, &temp, &failure));
        if (!file.valid()) {
            if (failure == Outcome::Unsupported)
                continue;
            return false;
        }
        ::fchmod(file.get(), 0600);
        if (!writeAll(file.get(), bytes) || syncDescriptor(file.get(), Sync::File) != 0) {
            if (!temp.isEmpty())
                ::unlinkat(folder.get(), temp.constData(), 0);
            return false;
        }
        bool made = false;
        if (temp.isEmpty()) {
            const Outcome linked = nameUnnamed(file.get(), folder.get(), name);
            if (linked == Outcome::Unsupported)
                continue;
            made = linked == Outcome::Written;
        } else {
            made = ::renameat2(
                       folder.get(), temp.constData(), folder.get(), name.constData(), RENAME_NOREPLACE)
                == 0;
            if (!made && errno == EINVAL)
                made = ::linkat(folder.get(), temp.constData(), folder.get(), name.constData(), 0) == 0;
            ::unlinkat(folder.get(), temp.constData(), 0);
        }
        if (made)
            syncDescriptor(folder.get(), Sync::Folder);
        return made;
    }
    return false;
}

QStringList PlayerFile::namesBeside(const QString& path, const QString& prefix)
{
    const QFileInfo target(followedPath(path));
    const QString start = target.fileName() + prefix;
    QStringList names;
    QDir folder(target.absolutePath());
    const QStringList all = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : all) {
        if (!name.startsWith(start))
            continue;
        struct stat info
        {
        };
        const QByteArray native = QFile::encodeName(folder.filePath(name));
        if (::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            names.append(name);
    }
    return names;
}

void PlayerFile::removeTemporaries(const QString& path)
{
    const QFileInfo target(followedPath(path));
    const QByteArray folderPath = QFile::encodeName(target.absolutePath());
    const FileDescriptor folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return;
    // The file's own temporaries, and those of the files written beside it under its name.
    bool removed = false;
    for (const QString& name : namesBeside(path, QStringLiteral("."))) {
        if (name.contains(TemporaryInfix)
            && ::unlinkat(folder.get(), QFile::encodeName(name).constData(), 0) == 0)
            removed = true;
    }
    if (removed)
        syncDescriptor(folder.get(), Sync::Folder);
}

quint64 PlayerFile::identity(const QString& path)
{
    struct stat info
    {
    };
    const QByteArray native = QFile::encodeName(followedPath(path));
    if (::lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return quint64(info.st_ino);
}

void PlayerFile::setSyncHook(SyncHook hook)
{
    syncHook = hook;
}
