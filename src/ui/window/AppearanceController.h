#pragma once

#include "ui/window/ColourPicker.h"

#include <QChar>

class ChatWriter;
class InputLine;
class SettingsPanel;
class Transcript;
class WindowLayout;

// The appearance group: the five colour labels, the text size and font boxes,
// and the remembered index the two boxes fall back to.
class AppearanceController
{
public:
    AppearanceController(SettingsPanel& panel, Transcript& transcript, InputLine& inputLine, ChatWriter& chat,
        WindowLayout& layout, Dialogs& dialogs);

    // A colour label clicked: the shared colour dialog, then the colour in all its places.
    void chooseInputTextColour();
    void chooseInputBackColour();
    void chooseOutputBackColour();
    void chooseBotColour();
    void choosePlayerColour();

    // The whole transcript takes the size or face the box shows. Throws Failure when
    // the size text is no whole number.
    void applyTextSize();
    void applyFontFace();
    // A key released in the box: the remembered item comes back and applies.
    void restoreTextSize();
    void restoreFontFace();
    // What a character typed into the box becomes: every character types "8" in the
    // size box, and none types anything in the font and dictionary boxes.
    static QChar sizeBoxCharacter(QChar) { return u'8'; }
    static QChar fontBoxCharacter(QChar) { return u'\b'; }

    // Taken once at start-up from the boxes' indexes as they then stand.
    void rememberIndexes();
    int rememberedSizeIndex() const { return m_sizeIndex; }
    int rememberedFontIndex() const { return m_fontIndex; }

    // The colours of the settings file (0x00BBGGRR), each set in all its places.
    void setInputTextColour(int colour);
    void setInputBackColour(int colour);
    void setOutputBackColour(int colour);
    void setBotColour(int colour);
    void setPlayerColour(int colour);
    // The colours as the settings file saves them; the bot's and the player's are the
    // chat writer's.
    int inputTextColour() const { return m_inputTextColour; }
    int inputBackColour() const { return m_inputBackColour; }
    int outputBackColour() const { return m_outputBackColour; }

private:
    // The input line and its two labels, from the two input colours.
    void showInputColours();
    // The shared colour dialog; the colour chosen goes to all places of one setting.
    void chooseColourFor(void (AppearanceController::*apply)(int));

    SettingsPanel& m_panel;
    Transcript& m_transcript;
    InputLine& m_inputLine;
    ChatWriter& m_chat;
    WindowLayout& m_layout;
    ColourPicker m_picker;
    // Black on white until the settings file says otherwise.
    int m_inputTextColour = 0;
    int m_inputBackColour = 0xFFFFFF;
    int m_outputBackColour = 0xFFFFFF;
    int m_sizeIndex = 0;
    int m_fontIndex = 1;
};
