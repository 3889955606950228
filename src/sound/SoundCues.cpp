/*
 * Links numbered slots, a file dialog and a player: a chosen or cleared path goes through setPath,
 * which updates the slot before the player prepares it.
 */
#include "sound/SoundCues.h"

#include "sound/SoundPlayer.h"
#include "toolkit/Dialogs.h"

SoundCues::SoundCues(QLineEdit& box1, QLineEdit& box2, QLineEdit& box3, SoundPlayer& player, Dialogs& dialogs)
    : m_slots { std::make_unique<SoundSlot>(box1), std::make_unique<SoundSlot>(box2),
        std::make_unique<SoundSlot>(box3) }
    , m_player(player)
    , m_dialogs(dialogs)
{
}

void SoundCues::setPath(int number, const QString& path)
{
    slot(number).setPath(path);
    m_player.prepare(path);
}

void SoundCues::chooseSlotFile(int number)
{
    // No file from the dialog leaves the slot's path as it was.
    if (const auto file = m_dialogs.chooseSoundFile())
        setPath(number, *file);
}

void SoundCues::clearSlot(int number)
{
    setPath(number, QString());
}

void SoundCues::playSlot(int number)
{
    m_player.play(slot(number).path());
}
