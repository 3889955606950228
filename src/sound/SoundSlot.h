#pragma once

#include <QString>

class QLineEdit;

// One sound cue: the path of its WAV file (empty for none) and the greyed box that
// shows the file's name without its extension, with the full path as tooltip.
class SoundSlot
{
public:
    explicit SoundSlot(QLineEdit& box);

    const QString& path() const { return m_path; }
    void setPath(const QString& path);
    QLineEdit& box() { return m_box; }

    // The name shown for a file name without folder: cut at the first occurrence of its extension.
    static QString displayName(const QString& fileName);
    // ShowSlot: the box shows the slot's state.
    void show();

private:
    QLineEdit& m_box;
    QString m_path;
};
