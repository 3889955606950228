#pragma once

#include "app/ColourPicker.h"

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

    void inputTextColourClick();
    void inputBackColourClick();
    void outputBackColourClick();
    void botColourClick();
    void playerColourClick();

    // Throws Failure when the size text is no whole number.
    void sizeBoxChange();
    void fontBoxChange();
    void sizeBoxKeyUp();
    void fontBoxKeyUp();
    static QChar sizeBoxKeyPress(QChar) { return u'8'; }
    static QChar fontBoxKeyPress(QChar) { return u'\b'; }

    // Taken once at start-up from the boxes' indexes as they then stand.
    void rememberIndexes();
    int rememberedSizeIndex() const { return m_sizeIndex; }
    int rememberedFontIndex() const { return m_fontIndex; }

    // The colours of the settings file, each set in all its places.
    void setInputTextColour(const QColor& colour);
    void setInputBackColour(const QColor& colour);
    void setOutputBackColour(const QColor& colour);
    void setBotColour(const QColor& colour);
    void setPlayerColour(const QColor& colour);

private:
    SettingsPanel& m_panel;
    Transcript& m_transcript;
    InputLine& m_inputLine;
    ChatWriter& m_chat;
    WindowLayout& m_layout;
    ColourPicker m_picker;
    int m_sizeIndex = 0;
    int m_fontIndex = 1;
};
