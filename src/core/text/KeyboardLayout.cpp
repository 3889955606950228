#include "core/text/KeyboardLayout.h"

#include "core/text/TextRules.h"

#include <algorithm>

namespace {

// Each key's character on the US layout and, at the same place, on the Russian one:
// the unshifted keys, then the shifted ones. The digits and the keys that give the
// same character on both (-, =, \, !, %, *, (, ), _, +) are left out.
constexpr char16_t UsKeys[] = u"`qwertyuiop[]asdfghjkl;'zxcvbnm,./"
                              u"~QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>?"
                              u"@#$^&|";
constexpr char16_t RussianKeys[] = u"ёйцукенгшщзхъфывапролджэячсмитьбю."
                                   u"ЁЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ,"
                                   u"\"№;:?/";
static_assert(std::size(UsKeys) == std::size(RussianKeys));

QString mapped(QStringView text, const char16_t* from, const char16_t* to)
{
    const auto* const fromEnd = from + std::size(UsKeys) - 1;
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const auto* const found = std::find(from, fromEnd, c.unicode());
        result.append(found == fromEnd ? c : QChar(to[found - from]));
    }
    return result;
}

bool isLatinLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isRussianLetter(QChar c)
{
    return (c >= u'а' && c <= u'я') || (c >= u'А' && c <= u'Я') || c == u'ё' || c == u'Ё';
}

// The keys of the Latin layout that carry Russian letters on the Russian one, beside the letters.
bool isLetterKeyPunctuation(QChar c)
{
    return QStringView(u"`[];',.~{}:\"<>").contains(c);
}

bool beginsAny(const QString& upperText, const QStringList& targets)
{
    return std::any_of(targets.begin(), targets.end(),
        [&](const QString& target) { return TextRules::upper(target).startsWith(upperText); });
}

} // namespace

QString KeyboardLayout::toRussian(QStringView typed)
{
    return mapped(typed, UsKeys, RussianKeys);
}

QString KeyboardLayout::toLatin(QStringView typed)
{
    return mapped(typed, RussianKeys, UsKeys);
}

bool KeyboardLayout::isOnUsLayout(QChar c)
{
    return c >= u' ' && c <= u'~';
}

bool KeyboardLayout::isOnRussianLayout(QChar c)
{
    // The digit row gives digits and !"№;%:?*()_+ there; the rest of the keys Russian
    // letters and the same - = \ / . , as the US layout.
    return isRussianLetter(c) || (c >= u'0' && c <= u'9')
        || QStringView(u" !\"№;%:?*()_+-=\\/.,").contains(c);
}

QString KeyboardLayout::Hint::message() const
{
    const QString layout = typedOn == Layout::Latin ? QStringLiteral("латинская") : QStringLiteral("русская");
    return QStringLiteral("Похоже, включена %1 раскладка: %2 → %3").arg(layout, typed, converted);
}

std::optional<KeyboardLayout::Hint> KeyboardLayout::hint(const QString& typed, const QStringList& targets)
{
    // Leading blanks are dropped as judging drops them; the rest counts as typed.
    qsizetype start = 0;
    while (start < typed.size() && typed.at(start).unicode() <= 0x20)
        ++start;
    const QString text = typed.mid(start);
    if (text.isEmpty() || beginsAny(TextRules::upper(text), targets))
        return std::nullopt;
    const bool latinKeys = std::any_of(
        text.begin(), text.end(), [](QChar c) { return isLatinLetter(c) || isLetterKeyPunctuation(c); });
    if (latinKeys) {
        const QString converted = TextRules::upper(toRussian(text));
        if (beginsAny(converted, targets))
            return Hint { Layout::Latin, text, converted };
    }
    if (std::any_of(text.begin(), text.end(), isRussianLetter)) {
        const QString converted = TextRules::upper(toLatin(text));
        if (beginsAny(converted, targets))
            return Hint { Layout::Russian, text, converted };
    }
    return std::nullopt;
}
