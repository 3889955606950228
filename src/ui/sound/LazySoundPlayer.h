#pragma once

#include "core/sound/SoundPlayer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPluginLoader>
#include <QPointer>
#include <QStringList>

#include <memory>

class QThread;

// The program's sound player. The sound stack (libsndfile with its codecs, libpulse) lives in
// the plugin "lexiquester-sound", loaded on a thread of its own once the window is on screen
// (warmUp), so that neither the start nor an answer waits for it: linked into the program,
// its libraries would add a few milliseconds to every start. A cue asked for while the plugin
// is still loading plays when it is loaded, unless it has grown stale meanwhile. Without the
// plugin the window system's bell stands in for every cue.
class LazySoundPlayer : public QObject, public SoundPlayer
{
    Q_OBJECT

public:
    // The plugin is looked for as each of these files, in order.
    explicit LazySoundPlayer(QObject* parent = nullptr, QStringList pluginFiles = installedPluginFiles());
    ~LazySoundPlayer() override;

    void prepare(const QString& path) override;
    void play(const QString& path) override;
    void warmUp() override;

    bool isLoaded() const { return m_player != nullptr; }
    SoundPlayer* loadedPlayer() const { return m_player; }
    // Whether loading has ended, with the plugin or without it.
    bool isSettled() const { return m_settled; }
    // Beside the program (a build, an install into one folder), then in the system's library
    // folder beside the program's: ../lib/<multiarch>/lexiquester (the package: /usr/games/lexiquester
    // with /usr/lib/x86_64-linux-gnu/lexiquester/), or ../lib/lexiquester where there is no multiarch.
    static QStringList installedPluginFiles();

    // A cue that waited longer than this for the plugin is not played.
    static constexpr int StaleCueMs = 500;
    void setStaleCueMs(int milliseconds) { m_staleCueMs = milliseconds; }

Q_SIGNALS:
    // The window system's bell stood in for a cue (no plugin).
    void bellRung();
    // Loading has ended (for tests).
    void settled();

private:
    void startLoading();
    void loaded();
    void ringBell();

    QStringList m_pluginFiles;
    // Shared with the loading thread, which may outlive the player at the end of the program.
    std::shared_ptr<QPluginLoader> m_loader = std::make_shared<QPluginLoader>();
    QPointer<QThread> m_loading;
    SoundPlayer* m_player = nullptr;
    bool m_started = false;
    bool m_settled = false;
    // The latest cue asked for while loading, and since when it waits.
    bool m_waiting = false;
    QString m_waitingPath;
    QElapsedTimer m_waitingSince;
    int m_staleCueMs = StaleCueMs;
};
