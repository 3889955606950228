#pragma once

class QCoreApplication;

// Qt's own texts (the buttons of message boxes, the colour and file dialogs, the
// command line's messages, the kinds of files a file dialog lists) in Russian, as the
// rest of the game, whatever the session's language.
class QtTranslation
{
public:
    // Installs Qt's Russian translation into the application, with the few texts it
    // lacks, and makes Russian the default language of Qt's texts; false when the
    // translation is not on this system (Debian: qt6-translations-l10n).
    static bool installRussian(QCoreApplication& application);
};
