/*
 * Builds a ServerSoundPlayer with its default server name for the caller's parent.
 */
#include "ui/sound/SoundPlugin.h"

#include "ui/sound/ServerSoundPlayer.h"

SoundPlayer* SoundPlugin::createPlayer(QObject* parent)
{
    return new ServerSoundPlayer(parent);
}
