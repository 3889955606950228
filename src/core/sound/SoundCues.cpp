/*
 * Choosing and clearing a slot's file both go through setPath(), so the stored path, the shown
 * text and the player's prepared sound change together.
 */
#include "core/sound/SoundCues.h"

#include "core/platform/Dialogs.h"
#include "core/sound/SoundPlayer.h"

SoundCues::SoundCues(SoundPlayer& player, Dialogs& dialogs, QObject* parent)
    : QObject(parent)
    , m_player(player)
    , m_dialogs(dialogs)
{
}

void SoundCues::setPath(int number, const QString& path)
{
    // Slot 3 is index 2; at() throws for 0 or 4 before anything changes.
    SoundSlot& changed = m_slots.at(size_t(number - 1));
    changed.setPath(path);
    Q_EMIT slotShown(number, changed.shownText(), path);
    m_player.prepare(path);
}

void SoundCues::chooseSlotFile(int number)
{
    // Without a chosen file the slot keeps its path.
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
