#pragma once

#include <QString>

#include <optional>

// The modal dialogs of the program. Each keeps the event loop running while it is
// open, so the game's timers go on behind it. Tests answer them with a fake.
class Dialogs
{
public:
    virtual ~Dialogs() = default;
    // A modal message box with the given text ("Словарь пустой", a warning, a failure).
    virtual void showMessage(const QString& text) = 0;
    // The colour chooser, starting from the given colour (0x00BBGGRR); nothing when cancelled.
    virtual std::optional<int> chooseColour(int initial) = 0;
    // The open-file dialog for sound files; nothing when cancelled.
    virtual std::optional<QString> chooseSoundFile() = 0;
};
