/*
 * Carries the colours, text size and font of the settings panel to the transcript, the input line
 * and the chat writer, and keeps the panel's labels and boxes in step. A colour click asks the
 * picker, then runs the same setter that takes a colour from the settings file, so both take one
 * path. Size and font are read from the text of their boxes, not from the index; a box left empty
 * falls back to the item that rememberIndexes() noted.
 */
#include "ui/window/AppearanceController.h"

#include "core/chat/ChatWriter.h"
#include "core/text/WholeNumber.h"
#include "ui/chat/InputLine.h"
#include "ui/chat/Transcript.h"
#include "ui/platform/Colour.h"
#include "ui/window/ClickableLabel.h"
#include "ui/window/SettingsPanel.h"
#include "ui/window/WindowLayout.h"

#include <QComboBox>

namespace {
// Selects an item and shows its text, also when the index was already selected.
void selectItem(QComboBox& box, int index)
{
    box.setCurrentIndex(index);
    // For an index of -1 itemText() is empty, so the box ends up empty too.
    box.setEditText(box.itemText(index));
}
} // namespace

// The objects are held by reference and must outlive the controller.
AppearanceController::AppearanceController(SettingsPanel& panel, Transcript& transcript, InputLine& inputLine,
    ChatWriter& chat, WindowLayout& layout, Dialogs& dialogs)
    : m_panel(panel)
    , m_transcript(transcript)
    , m_inputLine(inputLine)
    , m_chat(chat)
    , m_layout(layout)
    , m_picker(dialogs)
{
}

void AppearanceController::showInputColours()
{
    // The value has red in its low byte: 0x0000FF is pure red, 0xFF0000 pure blue.
    const QColor text = Colour::toQColor(m_inputTextColour);
    const QColor back = Colour::toQColor(m_inputBackColour);
    // Both labels of the input line show its text on its background.
    for (ClickableLabel* label : { m_panel.inputTextColourLabel, m_panel.inputBackColourLabel }) {
        label->setTextColour(text);
        label->setBackColour(back);
    }
    m_inputLine.setColours(text, back);
    // Each label shows both colours but describes only the one it sets.
    m_panel.inputTextColourLabel->setAccessibleDescription(Colour::spoken(m_inputTextColour));
    m_panel.inputBackColourLabel->setAccessibleDescription(Colour::spoken(m_inputBackColour));
}

void AppearanceController::setInputTextColour(int colour)
{
    // Stored first, because showInputColours() takes both colours from the fields.
    m_inputTextColour = colour;
    showInputColours();
}

void AppearanceController::setInputBackColour(int colour)
{
    m_inputBackColour = colour;
    showInputColours();
}

void AppearanceController::setOutputBackColour(int colour)
{
    m_outputBackColour = colour;
    const QColor shown = Colour::toQColor(colour);
    m_transcript.setBackgroundColour(shown);
    m_panel.outputBackColourLabel->setBackColour(shown);
    m_panel.outputBackColourLabel->setAccessibleDescription(Colour::spoken(colour));
}

void AppearanceController::setBotColour(int colour)
{
    m_panel.botColourLabel->setTextColour(Colour::toQColor(colour));
    m_panel.botColourLabel->setAccessibleDescription(Colour::spoken(colour));
    // No copy is kept here, unlike the other three colours: the chat writer has the value that is
    // saved.
    m_chat.setBotColour(colour);
}

void AppearanceController::setPlayerColour(int colour)
{
    m_panel.playerColourLabel->setTextColour(Colour::toQColor(colour));
    m_panel.playerColourLabel->setAccessibleDescription(Colour::spoken(colour));
    m_chat.setPlayerColour(colour);
}

void AppearanceController::chooseColourFor(void (AppearanceController::*apply)(int))
{
    // Without a colour from the picker no setter runs and the setting stays as it was.
    if (const auto colour = m_picker.pick())
        (this->*apply)(*colour);
}

void AppearanceController::chooseInputTextColour()
{
    chooseColourFor(&AppearanceController::setInputTextColour);
}

void AppearanceController::chooseInputBackColour()
{
    chooseColourFor(&AppearanceController::setInputBackColour);
}

void AppearanceController::chooseOutputBackColour()
{
    chooseColourFor(&AppearanceController::setOutputBackColour);
}

void AppearanceController::chooseBotColour()
{
    chooseColourFor(&AppearanceController::setBotColour);
}

void AppearanceController::choosePlayerColour()
{
    chooseColourFor(&AppearanceController::setPlayerColour);
}

void AppearanceController::applyTextSize()
{
    const QString text = m_panel.sizeBox->currentText();
    if (!text.isEmpty()) {
        // Text that is no whole number throws here, so nothing below runs and the box keeps what
        // was typed.
        const int points = WholeNumber::convert(text);
        // A size of 0 or less has no meaning for a font; the text keeps its size then.
        if (points > 0)
            m_transcript.setTextPointSize(points);
    }
    m_layout.followEnd();
    m_layout.makeInputActive();
    // Only the box gets the remembered item back here; an empty text has set no size above.
    if (m_panel.sizeBox->currentText().isEmpty())
        selectItem(*m_panel.sizeBox, m_sizeIndex);
}

void AppearanceController::applyFontFace()
{
    m_transcript.setTextFamily(m_panel.fontBox->currentText());
    m_layout.followEnd();
    m_layout.makeInputActive();
    if (m_panel.fontBox->currentText().isEmpty())
        selectItem(*m_panel.fontBox, m_fontIndex);
}

void AppearanceController::restoreTextSize()
{
    // The item must be back before applyTextSize(), which reads the box's text.
    selectItem(*m_panel.sizeBox, m_sizeIndex);
    applyTextSize();
    m_layout.makeInputActive();
}

void AppearanceController::restoreFontFace()
{
    selectItem(*m_panel.fontBox, m_fontIndex);
    applyFontFace();
    m_layout.makeInputActive();
}

// Call it once the boxes hold their starting items; until then the fallbacks are index 0 for the
// size and 1 for the font.
void AppearanceController::rememberIndexes()
{
    m_sizeIndex = m_panel.sizeBox->currentIndex();
    m_fontIndex = m_panel.fontBox->currentIndex();
}
