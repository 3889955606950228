#include "ui/sound/SoundPlugin.h"

#include "ui/sound/AudioSinkPlayer.h"

SoundPlayer* SoundPlugin::createPlayer(QObject* parent)
{
    return new AudioSinkPlayer(parent);
}
