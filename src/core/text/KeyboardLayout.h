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
        Layout typedOn = Layout::Latin;
        QString typed; // without its leading blanks
        QString converted; // upper-cased
        // What the player is told: the layout that seems on and what the text would be.
        QString message() const;
    };
    static std::optional<Hint> hint(const QString& typed, const QStringList& targets);
};
