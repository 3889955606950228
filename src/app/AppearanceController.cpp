/*
 * Applies colour and font choices from the settings panel to the transcript, the input line and
 * the chat writer. A click handler asks the picker for a colour and passes it to the matching
 * setter, which updates both the panel's sample labels and the part that shows the text. The size
 * and font boxes act on the transcript directly, and fall back to the indexes stored by
 * rememberIndexes().
 */
#include "app/AppearanceController.h"

#include "app/ClickableLabel.h"
#include "app/SettingsPanel.h"
#include "app/WindowLayout.h"
#include "console/ChatWriter.h"
#include "console/InputLine.h"
#include "console/Transcript.h"
#include "toolkit/Colour.h"
#include "toolkit/WholeNumber.h"

#include <QComboBox>

namespace {
// Selects an item and shows its text, also when the index was already selected.
void selectItem(QComboBox& box, int index)
{
    box.setCurrentIndex(index);
    // setCurrentIndex() does nothing when the index is unchanged, so typed text would stay in the
    // box without this line. For index -1 itemText() is empty, which clears the box.
    box.setEditText(box.itemText(index));
}
} // namespace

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

void AppearanceController::setInputTextColour(const QColor& colour)
{
    m_panel.inputBackColourLabel->setTextColour(colour);
    m_panel.inputTextColourLabel->setTextColour(colour);
    // The input line takes both colours at once, so the unchanged one is read back from
    // inputTextColourLabel. Both setters must therefore keep that label up to date.
    m_inputLine.setColours(colour, m_panel.inputTextColourLabel->backColour());
}

void AppearanceController::setInputBackColour(const QColor& colour)
{
    m_panel.inputBackColourLabel->setBackColour(colour);
    m_panel.inputTextColourLabel->setBackColour(colour);
    m_inputLine.setColours(m_panel.inputTextColourLabel->textColour(), colour);
}

void AppearanceController::setOutputBackColour(const QColor& colour)
{
    m_transcript.setBackgroundColour(colour);
    m_panel.outputBackColourLabel->setBackColour(colour);
}

void AppearanceController::setBotColour(const QColor& colour)
{
    m_panel.botColourLabel->setTextColour(colour);
    m_chat.setBotColour(Colour::fromQColor(colour));
}

void AppearanceController::setPlayerColour(const QColor& colour)
{
    m_panel.playerColourLabel->setTextColour(colour);
    m_chat.setPlayerColour(Colour::fromQColor(colour));
}

void AppearanceController::inputTextColourClick()
{
    // Without a picked colour the setter is not called and the current colour stays.
    if (const auto colour = m_picker.pick())
        setInputTextColour(*colour);
}

void AppearanceController::inputBackColourClick()
{
    if (const auto colour = m_picker.pick())
        setInputBackColour(*colour);
}

void AppearanceController::outputBackColourClick()
{
    if (const auto colour = m_picker.pick())
        setOutputBackColour(*colour);
}

void AppearanceController::botColourClick()
{
    if (const auto colour = m_picker.pick())
        setBotColour(*colour);
}

void AppearanceController::playerColourClick()
{
    if (const auto colour = m_picker.pick())
        setPlayerColour(*colour);
}

void AppearanceController::sizeBoxChange()
{
    const QString text = m_panel.sizeBox->currentText();
    if (!text.isEmpty()) {
        const int points = WholeNumber::convert(text);
        // A size of 0 or less has no meaning for a font; the text keeps its size then.
        if (points > 0)
            m_transcript.setTextPointSize(points);
    }
    m_layout.followEnd();
    m_layout.makeInputActive();
    // An emptied box gets its remembered item back as text only; the size was not touched above.
    if (m_panel.sizeBox->currentText().isEmpty())
        selectItem(*m_panel.sizeBox, m_sizeIndex);
}

void AppearanceController::fontBoxChange()
{
    m_transcript.setTextFamily(m_panel.fontBox->currentText());
    m_layout.followEnd();
    m_layout.makeInputActive();
    if (m_panel.fontBox->currentText().isEmpty())
        selectItem(*m_panel.fontBox, m_fontIndex);
}

// Drops what was typed: with index 2 remembered, the text of item 2 returns and its size is
// applied. The item must be selected first, because sizeBoxChange() reads the box's text.
void AppearanceController::sizeBoxKeyUp()
{
    selectItem(*m_panel.sizeBox, m_sizeIndex);
    sizeBoxChange();
    m_layout.makeInputActive();
}

void AppearanceController::fontBoxKeyUp()
{
    selectItem(*m_panel.fontBox, m_fontIndex);
    fontBoxChange();
    m_layout.makeInputActive();
}

// Sets the items that the key handlers and emptied boxes return to.
void AppearanceController::rememberIndexes()
{
    m_sizeIndex = m_panel.sizeBox->currentIndex();
    m_fontIndex = m_panel.fontBox->currentIndex();
}
