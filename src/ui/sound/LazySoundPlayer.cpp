#include "ui/sound/LazySoundPlayer.h"

#include "ui/sound/SoundBackend.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace {
// The window's first frames are drawn before the sound stack competes for the processor.
constexpr int WarmUpDelayMs = 200;
} // namespace

LazySoundPlayer::LazySoundPlayer(QObject* parent, QStringList pluginFiles)
    : QObject(parent)
    , m_pluginFiles(std::move(pluginFiles))
{
}

LazySoundPlayer::~LazySoundPlayer()
{
    // A load still running is waited for a moment; one stuck in the file system is left to the
    // end of the process, with the loader it shares.
    if (m_loading && !m_loading->wait(QDeadlineTimer(1000))) {
        disconnect(m_loading, nullptr, this, nullptr);
        m_loading->setParent(nullptr);
    }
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

void LazySoundPlayer::warmUp()
{
    if (!m_started)
        QTimer::singleShot(WarmUpDelayMs, this, &LazySoundPlayer::startLoading);
}

void LazySoundPlayer::startLoading()
{
    if (std::exchange(m_started, true))
        return;
    // The files are looked at and the libraries mapped on the loading thread; the plugin's
    // object is made here, on the window's thread, once they are.
    auto* loading = QThread::create([loader = m_loader, files = m_pluginFiles] {
        for (const QString& file : files) {
            if (!QFileInfo(file).isFile())
                continue;
            loader->setFileName(file);
            if (loader->load())
                return;
            qWarning("lexiquester: the sound plugin %s cannot be loaded: %s", qPrintable(file),
                qPrintable(loader->errorString()));
        }
        loader->setFileName(QString());
    });
    loading->setObjectName(QStringLiteral("lexiquester-sound-loader"));
    loading->setParent(this);
    m_loading = loading;
    connect(loading, &QThread::finished, this, &LazySoundPlayer::loaded);
    connect(loading, &QThread::finished, loading, &QObject::deleteLater);
    loading->start(QThread::LowPriority);
}

void LazySoundPlayer::loaded()
{
    if (m_loader->isLoaded()) {
        if (auto* backend = qobject_cast<SoundBackend*>(m_loader->instance()))
            m_player = backend->createPlayer(this);
        else
            qWarning("lexiquester: the sound plugin %s is not the game's", qPrintable(m_loader->fileName()));
    }
    m_settled = true;
    if (std::exchange(m_waiting, false)) {
        if (m_waitingSince.elapsed() <= m_staleCueMs)
            play(m_waitingPath);
        m_waitingPath.clear();
    }
    Q_EMIT settled();
}

void LazySoundPlayer::prepare(const QString& path)
{
    if (m_player)
        m_player->prepare(path);
}

void LazySoundPlayer::play(const QString& path)
{
    if (m_player) {
        m_player->play(path);
        return;
    }
    if (m_settled) {
        ringBell();
        return;
    }
    // Asked for before the window was on screen long enough to load it: loaded now.
    m_waiting = true;
    m_waitingPath = path;
    m_waitingSince.start();
    startLoading();
}

void LazySoundPlayer::ringBell()
{
    QApplication::beep();
    Q_EMIT bellRung();
}
