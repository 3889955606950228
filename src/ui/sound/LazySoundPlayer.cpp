/*
 * Stands in for the real sound player until a cue needs it, then loads the plugin and passes calls
 * on. The search through the candidate files runs at most once, and its result, a player or none,
 * serves every later call. Without a player, prepare() does nothing and play() rings the bell.
 */
#include "ui/sound/LazySoundPlayer.h"

#include "ui/sound/SoundBackend.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

LazySoundPlayer::LazySoundPlayer(QObject* parent, QStringList pluginFiles)
    : QObject(parent)
    , m_pluginFiles(std::move(pluginFiles))
{
}

QStringList LazySoundPlayer::installedPluginFiles()
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral("lexiquester-sound.so");
    QStringList files { folder + u'/' + name };
    const QString architecture = QStringLiteral(LEXIQUESTER_LIBRARY_ARCHITECTURE);
    if (!architecture.isEmpty())
        files.append(QDir::cleanPath(
            folder + QStringLiteral("/../lib/") + architecture + QStringLiteral("/lexiquester/") + name));
    // From /opt/game/bin this gives /opt/game/lib/lexiquester/lexiquester-sound.so.
    files.append(QDir::cleanPath(folder + QStringLiteral("/../lib/lexiquester/") + name));
    return files;
}

SoundPlayer* LazySoundPlayer::player()
{
    if (m_tried)
        return m_player;
    // Set before the search, so a failed one is not repeated at each cue.
    m_tried = true;
    for (const QString& file : std::as_const(m_pluginFiles)) {
        // A file that is not there is passed over silently; one that is there but does not give a
        // SoundBackend is warned about, and the next is tried.
        if (!QFileInfo(file).isFile())
            continue;
        m_loader.setFileName(file);
        QObject* instance = m_loader.instance();
        if (auto* backend = qobject_cast<SoundBackend*>(instance)) {
            m_player = backend->createPlayer(this);
            break;
        }
        qWarning("lexiquester: the sound plugin %s cannot be loaded: %s", qPrintable(file),
            qPrintable(m_loader.errorString()));
    }
    return m_player;
}

void LazySoundPlayer::prepare(const QString& path)
{
    // An empty path has nothing to decode: it does not load the sound stack.
    if (path.isEmpty() && !m_player)
        return;
    if (SoundPlayer* real = player())
        real->prepare(path);
}

void LazySoundPlayer::play(const QString& path)
{
    if (SoundPlayer* real = player())
        real->play(path);
    else
        QApplication::beep();
}
