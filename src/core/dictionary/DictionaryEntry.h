#pragma once

#include <QString>

// One line of a dictionary: a word, optionally followed by "*" and an explanation.
struct DictionaryEntry
{
    QString word;
    QString explanation;

    // Divides the entry at its first asterisk; nothing is trimmed.
    static DictionaryEntry split(const QString& entry);
};
