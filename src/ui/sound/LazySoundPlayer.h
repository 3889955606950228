#pragma once

#include "core/sound/SoundPlayer.h"

#include <QObject>
#include <QPluginLoader>
#include <QStringList>

// The program's sound player. The sound stack (libsndfile with its codecs, libpulse,
// libcanberra) lives in the plugin "lexiquester-sound" and is loaded when a cue is first
// prepared or played, so a start without sounds never maps it: linked into the program,
// its libraries would add a few milliseconds to every start. Without the plugin the
// window system's bell stands in for every cue.
class LazySoundPlayer : public QObject, public SoundPlayer
{
    Q_OBJECT

public:
    // The plugin is looked for as each of these files, in order.
    explicit LazySoundPlayer(QObject* parent = nullptr, QStringList pluginFiles = installedPluginFiles());

    void prepare(const QString& path) override;
    void play(const QString& path) override;

    bool isLoaded() const { return m_player != nullptr; }
    // Beside the program (a build, an install into one folder), then in the system's library
    // folder beside the program's: ../lib/<multiarch>/lexiquester (the package: /usr/games/lexiquester
    // with /usr/lib/x86_64-linux-gnu/lexiquester/), or ../lib/lexiquester where there is no multiarch.
    static QStringList installedPluginFiles();

private:
    SoundPlayer* player();

    QStringList m_pluginFiles;
    QPluginLoader m_loader;
    SoundPlayer* m_player = nullptr;
    bool m_tried = false;
};
