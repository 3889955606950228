/*
 * Holds a sound's path and rewrites a line edit from it at construction and on every setPath.
 */
#include "sound/SoundSlot.h"

#include <QLineEdit>

SoundSlot::SoundSlot(QLineEdit& box)
    : m_box(box)
{
    show();
}

void SoundSlot::setPath(const QString& path)
{
    m_path = path;
    show();
}

QString SoundSlot::displayName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return fileName;
    const QString extension = fileName.mid(dot);
    // "a.wav.wav" has the extension ".wav", first found at 1, so "a" is shown.
    return fileName.left(fileName.indexOf(extension));
}

void SoundSlot::show()
{
    if (m_path.isEmpty()) {
        m_box.setText(QStringLiteral("Без звука"));
    } else {
        // Without a slash, -1 + 1 keeps the whole path.
        const QString fileName = m_path.mid(m_path.lastIndexOf(u'/') + 1);
        m_box.setText(displayName(fileName));
    }
    m_box.setToolTip(m_path);
    m_box.setCursorPosition(0);
}
