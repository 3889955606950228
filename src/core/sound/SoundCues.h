#pragma once

#include "core/sound/SoundSlot.h"

#include <QObject>

#include <array>

class Dialogs;
class SoundPlayer;

// The three sound cues: 1 correct word, 2 wrong word, 3 new record.
class SoundCues : public QObject
{
    Q_OBJECT

public:
    SoundCues(SoundPlayer& player, Dialogs& dialogs, QObject* parent = nullptr);

    const SoundSlot& slot(int number) const { return m_slots.at(size_t(number - 1)); }
    void setPath(int number, const QString& path);

    void chooseSlotFile(int number);
    void clearSlot(int number);
    void playSlot(int number);

Q_SIGNALS:
    // The slot's box is to show the text, with the full path as its tooltip.
    void slotShown(int number, const QString& text, const QString& path);

private:
    std::array<SoundSlot, 3> m_slots;
    SoundPlayer& m_player;
    Dialogs& m_dialogs;
};
