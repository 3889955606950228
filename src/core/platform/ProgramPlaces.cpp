#include "core/platform/ProgramPlaces.h"

#include "core/platform/SystemReason.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

const QString AppFolder = QStringLiteral("lexiquester");

QString systemReason(int error)
{
    return SystemReason::of(error);
}

// The player's entry in the password database.
struct PlayerEntry
{
    QString home;
    QByteArray name;
};

PlayerEntry playerEntry()
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return { QFile::decodeName(found->pw_dir), QByteArray(found->pw_name) };
}

QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (QDir::isAbsolutePath(home))
        return QDir::cleanPath(home);
    const QString fromDatabase = playerEntry().home;
    if (QDir::isAbsolutePath(fromDatabase))
        return QDir::cleanPath(fromDatabase);
    return QDir::homePath();
}

// An XDG base folder: the variable when it holds an absolute path, else the default under home.
QString baseFolder(const char* variable, const QString& underHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return homeFolder() + u'/' + underHome;
}

bool isFolder(const QString& path)
{
    return QFileInfo(path).isDir();
}

// Whether no one but the player belongs to the group: no other member listed, and no
// other user with it as their own group.
bool groupIsPlayersAlone(gid_t group)
{
    const QByteArray player = playerEntry().name;
    std::vector<char> buffer(65536);
    struct group entry
    {
    };
    struct group* found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    for (char** member = found->gr_mem; member && *member; ++member) {
        if (player != *member)
            return false;
    }
    bool alone = true;
    ::setpwent();
    while (const passwd* user = ::getpwent()) {
        if (user->pw_gid == group && user->pw_uid != ::geteuid()) {
            alone = false;
            break;
        }
    }
    ::endpwent();
    return alone;
}

// A folder and the folders above it, made as needed; false with the system's reason.
bool makeFolder(const QString& path, QString* reason)
{
    const QString clean = QDir::cleanPath(path);
    if (isFolder(clean))
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !makeFolder(parent, reason))
        return false;
    if (::mkdir(QFile::encodeName(clean).constData(), 0755) == 0 || (errno == EEXIST && isFolder(clean)))
        return true;
    *reason = systemReason(errno);
    return false;
}

// A byte-for-byte copy, writable by the player; false with the system's reason.
bool copyFile(const QString& from, const QString& to, QString* reason)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        *reason = systemReason(errno);
        return false;
    }
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        *reason = systemReason(errno);
        ::close(in);
        return false;
    }
    bool done = true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *reason = systemReason(errno);
            done = false;
            break;
        }
        if (n == 0)
            break;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out, buffer.data() + written, size_t(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                *reason = systemReason(w < 0 ? errno : ENOSPC);
                done = false;
                break;
            }
            written += w;
        }
        if (!done)
            break;
    }
    // A full disk may show only when the data reach it.
    if (done && ::fsync(out) != 0) {
        *reason = systemReason(errno);
        done = false;
    }
    if (::close(out) != 0 && done) {
        *reason = systemReason(errno);
        done = false;
    }
    ::close(in);
    if (!done)
        ::unlink(QFile::encodeName(to).constData());
    return done;
}

QString cannotCopy(const QString& shipped, const QString& folder, const QString& reason)
{
    return QStringLiteral("Не удается скопировать словарь «%1» в папку «%2». %3")
        .arg(QDir::toNativeSeparators(shipped), QDir::toNativeSeparators(folder), reason);
}

// The shipped dictionaries handed out to the player, each with the SHA-256 of the copy it got, one
// "NAME<tab>CHECKSUM" a line; a line of a name alone (written by an earlier version) has none.
QMap<QString, QByteArray> readHandedOut(const QString& path)
{
    QMap<QString, QByteArray> names;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return names;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        const qsizetype tab = line.indexOf('\t');
        names.insert(QString::fromUtf8(line.left(tab)), tab < 0 ? QByteArray() : line.mid(tab + 1));
    }
    return names;
}

// A file's SHA-256 in hexadecimal; empty when it cannot be read.
QByteArray checksum(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

// Copies the file to the temporary path and moves it over the target, which it replaces whole.
bool replaceFile(const QString& from, const QString& temporary, const QString& target, QString* reason)
{
    QFile::remove(temporary);
    if (!copyFile(from, temporary, reason))
        return false;
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        *reason = systemReason(errno);
        QFile::remove(temporary);
        return false;
    }
    return true;
}

bool holdsRegularFile(const QString& folder)
{
    return !QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

} // namespace

ProgramPlaces::Environment ProgramPlaces::Environment::fromSystem()
{
    return { baseFolder("XDG_CONFIG_HOME", QStringLiteral(".config")),
        baseFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) };
}

ProgramPlaces::ProgramPlaces(const QString& programFolder)
    : m_settingsFolder(programFolder)
    , m_dictionaryFolder(programFolder + QStringLiteral("dic/"))
    , m_shippedDictionaryFolder(m_dictionaryFolder)
    // The program folder ends in a separator, so the path holds two; the file system reads them as one.
    , m_leftoverPath(programFolder + QStringLiteral("/Lexiquester_install.exe"))
{
}

ProgramPlaces ProgramPlaces::find(const QString& programFolder, const Environment& environment)
{
    return find(programFolder, environment, isPortableFolder(programFolder));
}

ProgramPlaces ProgramPlaces::find(
    const QString& programFolder, const Environment& environment, bool folderPortable)
{
    ProgramPlaces beside(programFolder);
    // The package layout: /usr/games/lexiquester with /usr/share/lexiquester/dic.
    const QString packaged
        = QDir::cleanPath(programFolder + QStringLiteral("../share/lexiquester/dic")) + u'/';
    const bool packageLayout = !isFolder(beside.m_dictionaryFolder) && isFolder(packaged);
    if (folderPortable && !packageLayout)
        return beside;

    ProgramPlaces shared;
    shared.m_shared = true;
    shared.m_settingsFolder = environment.configHome + u'/' + AppFolder + u'/';
    shared.m_dictionaryFolder = environment.dataHome + u'/' + AppFolder + QStringLiteral("/dic/");
    shared.m_shippedDictionaryFolder = packageLayout ? packaged : beside.m_dictionaryFolder;
    return shared;
}

bool ProgramPlaces::isWritableFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
#ifdef O_TMPFILE
    // An unnamed file: it never appears in the folder and is gone when closed.
    const int descriptor = ::open(path.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        ::close(descriptor);
        return true;
    }
    // A file system without unnamed files answers so; any other answer is the folder's own.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return false;
#endif
    return isFolder(folder) && ::access(path.constData(), W_OK | X_OK) == 0;
}

bool ProgramPlaces::isPortableFolder(const QString& folder)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // Another user's folder, or one that others may write to (0777, 1777, a shared group's):
    // a file planted there could stand in for the player's settings.
    if (info.st_uid != ::geteuid() || (info.st_mode & S_IWOTH))
        return false;
    if ((info.st_mode & S_IWGRP) && !groupIsPlayersAlone(info.st_gid))
        return false;
    return isWritableFolder(folder);
}

QString ProgramPlaces::handedOutPath() const
{
    return QFileInfo(QDir::cleanPath(m_dictionaryFolder)).path() + QStringLiteral("/shipped-dictionaries");
}

QString ProgramPlaces::prepare() const
{
    if (!m_shared)
        return QString();
    QString reason;
    makeFolder(m_settingsFolder, &reason); // a folder that cannot be made fails the save, which says so
    const QString folder = QDir::cleanPath(m_dictionaryFolder);
    const QString parent = QFileInfo(folder).path();
    const QDir shipped(m_shippedDictionaryFolder);
    const QStringList names = shipped.entryList(QDir::Files | QDir::Hidden);
    if (!makeFolder(parent, &reason))
        return QStringLiteral("Не удается создать папку «%1». %2")
            .arg(QDir::toNativeSeparators(parent), reason);

    QMap<QString, QByteArray> handedOut = readHandedOut(handedOutPath());
    const QMap<QString, QByteArray> recorded = handedOut;
    const bool first = !QFileInfo::exists(folder);
    // A folder without any dictionary (emptied, or left so by an older version) gets them all again.
    const bool empty = !first && isFolder(folder) && !holdsRegularFile(folder);
    QStringList toCopy;
    QMap<QString, QByteArray> shippedSums;
    for (const QString& name : names) {
        if (first || empty || !handedOut.contains(name))
            toCopy.append(name);
        shippedSums.insert(name, checksum(shipped.filePath(name)));
    }
    QString problem;
    QStringList copied;
    if (first) {
        // The whole folder is made aside and moved into place, so that a copy cut short is made again.
        QTemporaryDir aside(parent + QStringLiteral("/dic-XXXXXX"));
        if (!aside.isValid())
            return cannotCopy(shipped.path(), folder, systemReason(errno)); // the folder's mkdir, just failed
        for (const QString& name : toCopy) {
            if (!copyFile(shipped.filePath(name), aside.filePath(name), &reason))
                return cannotCopy(shipped.filePath(name), folder, reason);
        }
        ::chmod(QFile::encodeName(aside.path()).constData(), 0755);
        if (::rename(QFile::encodeName(aside.path()).constData(), QFile::encodeName(folder).constData()) != 0)
            return cannotCopy(shipped.path(), folder, systemReason(errno));
        aside.setAutoRemove(false);
        copied = toCopy;
    } else if (isFolder(folder)) {
        // One by one, each made aside and moved in whole; a name the player already uses is theirs.
        for (const QString& name : toCopy) {
            const QString target = folder + u'/' + name;
            if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
                copied.append(name);
                continue;
            }
            const QString temporary = parent + QStringLiteral("/.dic-") + name;
            QFile::remove(temporary);
            if (!copyFile(shipped.filePath(name), temporary, &reason)) {
                problem = cannotCopy(shipped.filePath(name), folder, reason);
                break;
            }
            if (::renameat2(AT_FDCWD, QFile::encodeName(temporary).constData(), AT_FDCWD,
                    QFile::encodeName(target).constData(), RENAME_NOREPLACE)
                != 0) {
                problem = cannotCopy(shipped.filePath(name), folder, systemReason(errno));
                QFile::remove(temporary);
                break;
            }
            copied.append(name);
        }
        // A dictionary handed out earlier that the package now ships changed: the player's copy
        // follows it while the player has not changed it (it still has the checksum it was handed
        // out with); one the player changed, or removed, stays as the player left it.
        for (auto it = recorded.begin(); it != recorded.end() && problem.isEmpty(); ++it) {
            const QString& name = it.key();
            const QByteArray& sum = shippedSums.value(name);
            const QString target = folder + u'/' + name;
            if (toCopy.contains(name) || !shippedSums.contains(name) || sum.isEmpty() || it.value() == sum
                || QFileInfo(target).isSymLink() || !QFileInfo(target).isFile())
                continue;
            const QByteArray current = checksum(target);
            if (current == sum) {
                handedOut.insert(name, sum); // the same as shipped already, as an earlier version left it
            } else if (!it.value().isEmpty() && current == it.value()) {
                if (!replaceFile(
                        shipped.filePath(name), parent + QStringLiteral("/.dic-") + name, target, &reason))
                    problem = cannotCopy(shipped.filePath(name), folder, reason);
                else
                    handedOut.insert(name, sum);
            }
        }
    }
    for (const QString& name : copied)
        handedOut.insert(name, shippedSums.value(name));
    if (handedOut != recorded) {
        QByteArray text;
        for (auto it = handedOut.begin(); it != handedOut.end(); ++it)
            text += it.key().toUtf8() + (it.value().isEmpty() ? QByteArray() : '\t' + it.value()) + '\n';
        QSaveFile record(handedOutPath());
        if (record.open(QIODevice::WriteOnly)) {
            record.write(text);
            record.commit();
        }
    }
    return problem;
}
