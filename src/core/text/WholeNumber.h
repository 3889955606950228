#pragma once

#include <QString>

#include <optional>

// Whole numbers as the player and the settings file write them: decimal with an
// optional sign, or hexadecimal after "$" or "0x"; 32-bit signed range.
class WholeNumber
{
public:
    static std::optional<int> parse(const QString& text);
    // Throws Failure "'<text>' is not a valid integer value" when the text is no whole number.
    static int convert(const QString& text);
};
