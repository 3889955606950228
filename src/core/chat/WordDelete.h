#pragma once

#include <QString>

// Ctrl+Backspace in the input line: deletes the last word of the text together
// with the separator in front of it, always working on the end of the text.
class WordDelete
{
public:
    static bool isSeparator(QChar c);
    // The text left by the word deletion alone, before the backspace that follows it.
    static QString apply(const QString& text);
};
