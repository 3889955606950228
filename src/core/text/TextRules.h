#pragma once

#include <QString>

// How typed lines and dictionary words are compared and shown.
class TextRules
{
public:
    // Removes leading and trailing spaces and control characters (everything up to U+0020).
    static QString trim(const QString& text);
    // Case conversion by the Unicode rules, Cyrillic included (ё and Ё as well).
    static QString upper(const QString& text) { return text.toUpper(); }
    static QString lower(const QString& text) { return text.toLower(); }
};
