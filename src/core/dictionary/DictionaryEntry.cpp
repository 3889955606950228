/*
 * Turns "cat*a pet*small" into "cat" and "a pet*small": later asterisks stay in the explanation.
 */
#include "core/dictionary/DictionaryEntry.h"

DictionaryEntry DictionaryEntry::split(const QString& entry)
{
    const qsizetype star = entry.indexOf(u'*');
    if (star < 0)
        return { entry, QString() };
    return { entry.left(star), entry.mid(star + 1) };
}
