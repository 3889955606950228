#pragma once

#include <QString>

// One line of the chat as it is written: its text and, for a spoken line, the
// colouring of its header: characters 0 to 9 (the timestamp) grey, and the
// speaker's name of nameLength characters from character 12 bold in nameColour
// (0x00BBGGRR). Everything else is black and regular.
struct ChatLine
{
    QString text;
    int nameLength = 0; // 0: a plain line, no header colouring
    int nameColour = 0;

    bool hasHeader() const { return nameLength > 0; }
};
