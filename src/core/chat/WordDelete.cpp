/*
 * Finds where the last word starts by walking back from the end to a separator.
 */
#include "core/chat/WordDelete.h"

bool WordDelete::isSeparator(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case 0x00A0:
    case u'.':
    case u',':
    case u'-':
    case u':':
    case u';':
        return true;
    default:
        return false;
    }
}

QString WordDelete::apply(const QString& text)
{
    // Positions count from 1 to n, as in the rule.
    const qsizetype n = text.size();
    if (n == 0)
        return text;
    const QChar last = text.at(n - 1);
    // A single character has none before it, so the result is empty.
    const bool previousIsSeparator = n >= 2 && isSeparator(text.at(n - 2));

    enum { KeepSeparator, PassOverSeparator } kind = KeepSeparator;
    qsizetype start;
    if (!previousIsSeparator) {
        // "one two" leaves "one ", separator kept.
        start = n - 1; // case 1
    } else if (last == u' ') {
        start = n - 2; // case 2
    } else {
        start = n - 2; // case 3
        kind = PassOverSeparator;
    }

    for (qsizetype b = start; b >= 1; --b) {
        const QChar c = text.at(b - 1);
        if (!isSeparator(c))
            continue;
        // "a,b-c" leaves "a", but "a b-c" leaves "a ", because spaces are kept.
        if (kind == PassOverSeparator && c != u' ' && c != QChar(0x00A0))
            return text.left(b - 1);
        return text.left(b);
    }
    // No separator was found, so everything goes.
    return QString();
}
