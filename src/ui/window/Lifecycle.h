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
    // The window has been shown for the first time.
    void firstShown();
    // The window was moved, resized, maximised, minimised or restored. Once the desktop's
    // frame is known the stored size is applied as the outer size; whenever the frame
    // changes the minimum stays an outer 800 x 450.
    void followFrame();

private:
    void applyOuterSize();
    void applySettings(const StoredSettings& stored);
    StoredSettings collectSettings() const;

    Parts m_parts;
    ProgramPlaces m_places;
    // The settings as read at start (and as saved last): the points won since are added
    // to what the file holds at the save.
    StoredSettings m_atStart;
    // The stored outer size, capped to the screen.
    QSize m_outerSize { 866, 455 };
    // The frame the outer size was last applied for.
    QMargins m_margins;
    bool m_shown = false;
    bool m_centred = false;
    // The outer rectangle the window had when last seen shown (maximised or normal);
    // a minimised window saves it.
    QRect m_lastOuter;
};
