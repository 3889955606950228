#pragma once

#include "ui/sound/SoundBackend.h"

#include <QObject>

// The plugin "lexiquester-sound": the real player, loaded at the first cue.
class SoundPlugin : public QObject, public SoundBackend
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SoundBackend_iid)
    Q_INTERFACES(SoundBackend)

public:
    SoundPlayer* createPlayer(QObject* parent) override;
};
