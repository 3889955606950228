#pragma once

#include <optional>

class Dialogs;

// The one colour dialog shared by the five colour labels; it starts from the
// colour it returned last, black before its first use.
class ColourPicker
{
public:
    explicit ColourPicker(Dialogs& dialogs)
        : m_dialogs(dialogs)
    {
    }

    // A colour as 0x00BBGGRR; nothing when the player cancels.
    std::optional<int> pick();

private:
    Dialogs& m_dialogs;
    int m_last = 0; // black before the first choice
};
