#pragma once

#include "core/platform/ProgramPlaces.h"
#include "core/settings/StoredSettings.h"

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

class AppearanceController;
class ChatWriter;
class Dialogs;
class DictionaryController;
class GameController;
class SettingsPanel;
class SoundCues;
class WindowLayout;
class QWidget;

// Start-up and shutdown: the settings file read into the window and the game,
// the layout for the stored panel state, the dictionaries and the welcome lines;
// at the end every setting, the points total and the records written back.
class Lifecycle
{
public:
    struct Parts
    {
        QWidget& window;
        SettingsPanel& panel;
        WindowLayout& layout;
        AppearanceController& appearance;
        ChatWriter& chat;
        DictionaryController& dictionary;
        GameController& game;
        SoundCues& sounds;
        Dialogs& dialogs;
    };

    Lifecycle(Parts parts, ProgramPlaces places);

    QString settingsPath() const { return m_places.settingsPath(); }

    // Throws Failure at the step that fails; the steps before stand.
    void startUp();
    // Writes the settings file, merged with what another copy saved since the start; a
    // failure is shown in a message box.
    void shutDown();

private:
    void applySettings(const StoredSettings& stored);
    StoredSettings collectSettings() const;

    Parts m_parts;
    ProgramPlaces m_places;
    // The settings as read at start (and as saved last): the points won since are added
    // to what the file holds at the save.
    StoredSettings m_atStart;
};
