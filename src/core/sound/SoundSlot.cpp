/*
 * Turns a slot's path into its label: the part after the last slash, cut where its extension first
 * occurs ("a.wavy.wav" gives "a").
 */
#include "core/sound/SoundSlot.h"

QString SoundSlot::displayName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return fileName;
    const QString extension = fileName.mid(dot);
    return fileName.left(fileName.indexOf(extension));
}

QString SoundSlot::shownText() const
{
    if (m_path.isEmpty())
        return QStringLiteral("Без звука");
    return displayName(m_path.mid(m_path.lastIndexOf(u'/') + 1));
}
