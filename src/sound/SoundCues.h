/*
 * Owns the slots but only refers to the player and dialogs, which must outlive it.
 */
#pragma once

#include "sound/SoundSlot.h"

#include <array>
#include <memory>

class Dialogs;
class QLineEdit;
class SoundPlayer;

// The three sound cues: 1 correct word, 2 wrong word, 3 new record.
class SoundCues
{
public:
    SoundCues(QLineEdit& box1, QLineEdit& box2, QLineEdit& box3, SoundPlayer& player, Dialogs& dialogs);

    // Numbers start at 1: 3 gives index 2, while 0 or 4 makes at() throw std::out_of_range.
    SoundSlot& slot(int number) { return *m_slots.at(size_t(number - 1)); }
    void setPath(int number, const QString& path);

    void chooseSlotFile(int number);
    void clearSlot(int number);
    void playSlot(int number);

private:
    std::array<std::unique_ptr<SoundSlot>, 3> m_slots;
    SoundPlayer& m_player;
    Dialogs& m_dialogs;
};
