#pragma once

#include <QChar>

class Dialogs;
class TextField;

// The key filters of the delay fields and the time-out field.
class TimingFields
{
public:
    // Delay fields: Backspace and the digits 1 to 9 pass.
    static bool delayCharacterPasses(QChar c);
    // Time-out field: Backspace and the digits 0 to 9 pass.
    static bool timeoutCharacterPasses(QChar c);
    // Runs as any key goes down in the time-out field, before the key acts: "0" and
    // empty become "2", and 60 or more is refused with a warning and becomes "59".
    // Throws Failure when the text is no whole number.
    static void correctTimeout(TextField& field, Dialogs& dialogs);
};
