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

bool isRussianLetter(QChar c)
{
    return (c >= u'а' && c <= u'я') || (c >= u'А' && c <= u'Я') || c == u'ё' || c == u'Ё';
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
    if (kind == Kind::LetterYo)
        return QStringLiteral("В этом слове «ё», а не «е»: %1 → %2").arg(typed, converted);
    const QString layout = typedOn == Layout::Latin ? QStringLiteral("латинская") : QStringLiteral("русская");
    return QStringLiteral("Похоже, включена %1 раскладка: %2 → %3").arg(layout, typed, converted);
}

namespace {

// The text without the blanks (and control characters) around it, as judging reads it.
QString withoutOuterBlanks(const QString& typed)
{
    qsizetype start = 0;
    qsizetype end = typed.size();
    while (start < end && typed.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && typed.at(end - 1).unicode() <= 0x20)
        --end;
    return typed.mid(start, end - start);
}

} // namespace

std::optional<KeyboardLayout::Hint> KeyboardLayout::hint(const QString& typed, const QStringList& targets)
{
    const QString text = withoutOuterBlanks(typed);
    if (text.isEmpty() || beginsAny(TextRules::upper(text), targets))
        return std::nullopt;
    // A text that some key of the other layout would give otherwise: letters, the punctuation
    // on letter keys, and the shifted digits such as "&" where the Russian layout has "?".
    const QString russian = toRussian(text);
    if (russian != text) {
        const QString converted = TextRules::upper(russian);
        if (beginsAny(converted, targets))
            return Hint { Hint::Kind::Layout, Layout::Latin, text, converted };
    }
    const QString latin = toLatin(text);
    const bool russianKeys = std::any_of(text.begin(), text.end(), isRussianLetter) || latin.startsWith(u'?');
    if (russianKeys && latin != text) {
        const QString converted = TextRules::upper(latin);
        if (beginsAny(converted, targets))
            return Hint { Hint::Kind::Layout, Layout::Russian, text, converted };
    }
    return std::nullopt;
}

std::optional<KeyboardLayout::Hint> KeyboardLayout::letterYoHint(const QString& typed, const QString& word)
{
    const QString text = withoutOuterBlanks(typed);
    const QString upperText = TextRules::upper(text);
    const QString upperWord = TextRules::upper(word);
    if (text.isEmpty() || upperText.size() > upperWord.size() || upperWord.startsWith(upperText))
        return std::nullopt;
    QString read = upperText;
    for (qsizetype i = 0; i < read.size(); ++i) {
        if (read.at(i) == u'Е' && upperWord.at(i) == u'Ё')
            read[i] = u'Ё';
    }
    if (!upperWord.startsWith(read))
        return std::nullopt;
    return Hint { Hint::Kind::LetterYo, Layout::Russian, text, read };
}
