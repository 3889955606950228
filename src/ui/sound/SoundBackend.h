#pragma once

#include <QtPlugin>

class QObject;
class SoundPlayer;

// What the sound plugin offers: the player that decodes sound files (libsndfile) and
// plays them through the sound server (libpulse). The program maps those
// libraries only when it loads it.
class SoundBackend
{
public:
    virtual ~SoundBackend() = default;
    // A new player, owned by the parent.
    virtual SoundPlayer* createPlayer(QObject* parent) = 0;
};

#define SoundBackend_iid "org.lexiquester.SoundBackend/1"
Q_DECLARE_INTERFACE(SoundBackend, SoundBackend_iid)
