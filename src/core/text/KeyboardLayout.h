#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The two keyboard layouts the game is typed on, the standard US QWERTY and the
// Russian ЙЦУКЕН, as a map from one key's character to the other's, shifted keys
// included. It reads only the text, so it says the same under any window system.
class KeyboardLayout
{
public:
    enum class Layout { Latin, Russian };

    // A text typed on the Latin layout as the same keys give it on the Russian one,
    // and the reverse. Characters that no key of the other layout gives (or that the
    // same key gives on both, such as digits and "!") stay as they are.
    static QString toRussian(QStringView typed);
    static QString toLatin(QStringView typed);

    // Whether a key of the US or of the Russian layout types the character (space included).
    static bool isOnUsLayout(QChar c);
    static bool isOnRussianLayout(QChar c);

    // The text seems typed on the wrong layout: read through the other layout's keys it
    // begins one of the targets (the open question's word, the commands), upper-cased as
    // answers are judged, while the text as typed begins none.
    struct Hint
    {
        // The wrong layout, or «е» typed where the word has «ё».
        enum class Kind { Layout, LetterYo };
        Kind kind = Kind::Layout;
        Layout typedOn = Layout::Latin;
        QString typed; // without its leading blanks
        QString converted; // upper-cased
        // What the player is told: the layout that seems on (or the letter) and what the text would be.
        QString message() const;
    };
    // Blanks around the text are dropped, as judging drops them.
    static std::optional<Hint> hint(const QString& typed, const QStringList& targets);
    // The text begins the word once each «е» it has where the word has «ё» is read as «ё»,
    // and not as typed: judging is exact, so the answer would be wrong.
    static std::optional<Hint> letterYoHint(const QString& typed, const QString& word);
};
