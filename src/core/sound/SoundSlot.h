#pragma once

#include <QString>

// One sound cue: the path of its WAV file (empty for none) and what its greyed box
// shows: the file's name without its extension, or "Без звука".
class SoundSlot
{
public:
    const QString& path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }

    // The name shown for a file name without folder: cut at the first occurrence of its extension.
    static QString displayName(const QString& fileName);
    // ShowSlot: the text of the slot's box.
    QString shownText() const;

private:
    QString m_path;
};
