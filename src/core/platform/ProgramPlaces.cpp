#include "core/platform/ProgramPlaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

const QString AppFolder = QStringLiteral("lexiquester");

// An XDG base folder: the variable when it holds an absolute path, else the default under home.
QString baseFolder(const char* variable, const QString& underHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + u'/' + underHome;
}

bool isFolder(const QString& path)
{
    return QFileInfo(path).isDir();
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
    return find(programFolder, environment, isWritableFolder(programFolder));
}

ProgramPlaces ProgramPlaces::find(
    const QString& programFolder, const Environment& environment, bool folderWritable)
{
    ProgramPlaces beside(programFolder);
    // The package layout: /usr/games/lexiquester with /usr/share/lexiquester/dic.
    const QString packaged
        = QDir::cleanPath(programFolder + QStringLiteral("../share/lexiquester/dic")) + u'/';
    const bool packageLayout = !isFolder(beside.m_dictionaryFolder) && isFolder(packaged);
    if (folderWritable && !packageLayout)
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

void ProgramPlaces::prepare() const
{
    if (!m_shared)
        return;
    QDir().mkpath(m_settingsFolder);
    const QString folder = QDir::cleanPath(m_dictionaryFolder);
    if (QFileInfo::exists(folder))
        return;
    const QString parent = QFileInfo(folder).path();
    if (!QDir().mkpath(parent))
        return;
    QTemporaryDir aside(parent + QStringLiteral("/dic-XXXXXX"));
    if (!aside.isValid())
        return;
    const QDir shipped(m_shippedDictionaryFolder);
    const QStringList names = shipped.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QString copy = aside.filePath(name);
        if (!QFile::copy(shipped.filePath(name), copy))
            return;
        // The shipped file may be read-only; the player's copy is theirs to edit.
        QFile::setPermissions(copy,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                | QFileDevice::ReadOther);
    }
    QFile::setPermissions(aside.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    if (QDir().rename(aside.path(), folder))
        aside.setAutoRemove(false);
}
