/*
 * Reads a whole number in one pass: blanks, sign, base prefix, digits. parse answers nullopt for
 * text it cannot take, and convert turns that into a Failure.
 */
#include "core/text/WholeNumber.h"

#include "core/platform/Failure.h"

#include <limits>

std::optional<int> WholeNumber::parse(const QString& text)
{
    QStringView rest(text);
    // Leading blanks are allowed, as players and hand-edited files write them; trailing ones are not.
    while (!rest.isEmpty() && rest.front() == u' ')
        rest = rest.mid(1);
    bool negative = false;
    if (!rest.isEmpty() && (rest.front() == u'-' || rest.front() == u'+')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    int base = 10;
    if (rest.startsWith(u'$')) {
        base = 16;
        rest = rest.mid(1);
    } else if (rest.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        rest = rest.mid(2);
    }
    // A bare sign or prefix, like empty text, is no number.
    if (rest.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : rest) {
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // The limit lies above the int range because hexadecimal may use 32 bits.
        if (value > qint64(std::numeric_limits<quint32>::max()) + 1)
            return std::nullopt;
    }
    // "$FFFFFFFF" becomes -1, while decimal "4294967295" fails the range check below.
    if (base == 16 && !negative && value <= std::numeric_limits<quint32>::max())
        return int(quint32(value)); // hexadecimal literals may fill all 32 bits
    if (negative)
        value = -value;
    // Tested after the sign is applied, so "-2147483648" passes and "2147483648" does not.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

int WholeNumber::convert(const QString& text)
{
    if (const auto value = parse(text))
        return *value;
    throw Failure(QStringLiteral("'%1' is not a valid integer value").arg(text));
}
