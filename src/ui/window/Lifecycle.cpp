#include "ui/window/Lifecycle.h"

#include "core/chat/ChatWriter.h"
#include "core/dictionary/DictionaryController.h"
#include "core/game/GameController.h"
#include "core/platform/Dialogs.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/StoredSettings.h"
#include "core/sound/SoundCues.h"
#include "core/text/WholeNumber.h"
#include "ui/platform/Colour.h"
#include "ui/window/AppearanceController.h"
#include "ui/window/ClickableLabel.h"
#include "ui/window/SettingsPanel.h"
#include "ui/window/WindowLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

namespace {

// Guards a combo box against an index from the file: with 5 items, 4 passes, while 5 and -1 give
// the fallback.
int indexWithin(int index, int count, int fallback)
{
    return index >= 0 && index < count ? index : fallback;
}
} // namespace

Lifecycle::Lifecycle(Parts parts, ProgramPlaces places)
    : m_parts(parts)
    , m_places(std::move(places))
{
}

void Lifecycle::startUp()
{
    if (!m_places.leftoverPath().isEmpty())
        QFile::remove(m_places.leftoverPath());
    // The returned text is empty when there is nothing to report. Start-up goes on either way.
    const QString notPrepared = m_places.prepare();
    if (!notPrepared.isEmpty())
        m_parts.dialogs.showMessage(notPrepared);
    QString unread;
    m_atStart = SettingsFile::read(settingsPath(), &unread);
    // A file that could not be read whole is told once: the close keeps it aside.
    if (!unread.isEmpty())
        m_parts.dialogs.showMessage(unread);
    applySettings(m_atStart);

    // Setting a combo box index from code raises none of the signals the window connects for these
    // boxes, so the size and the face are applied by hand here.
    AppearanceController& appearance = m_parts.appearance;
    appearance.applyTextSize();
    appearance.applyFontFace();

    m_parts.game.resetSession();

    m_parts.panel.listDictionaries(m_parts.dictionary.listDictionaries());
    // The stored name was put into the box by applySettings, which triggers no handler, so the
    // load is called here.
    m_parts.dictionary.loadDictionary();

    const QString indent(10, u' ');
    m_parts.chat.sayBotLine(indent + QStringLiteral("Добро пожаловать в тренажер Lexiquester!"), false);
    m_parts.chat.sayBotLine(indent + QStringLiteral("Для начала игры наберите команду \"!поехали\""), false);
    m_parts.chat.sayBotLine(indent
            + QStringLiteral(
                "С остальными командами можно ознакомиться, набрав первым символом знак вопроса"),
        false);
}

void Lifecycle::applySettings(const StoredSettings& stored)
{
    SettingsPanel& panel = m_parts.panel;
    AppearanceController& appearance = m_parts.appearance;

    // The position is read but the window opens centred on the screen (or where the
    // compositor places it, on a platform that places windows itself).
    m_parts.layout.setOuterSize(QSize(stored.width, stored.height));

    panel.sizeBox->setCurrentIndex(indexWithin(stored.sizeIndex, panel.sizeBox->count(), 0));
    panel.fontBox->setCurrentIndex(indexWithin(stored.fontIndex, panel.fontBox->count(), 1));
    panel.delayFromField->setText(stored.delayFrom);
    panel.delayToField->setText(stored.delayTo);
    panel.capitalsOption->setChecked(stored.capitals);
    panel.scrollBarsOption->setChecked(stored.scrollBars);
    // Slots count from 1 and the stored paths from 0, so slot 3 takes element 2.
    for (int slot = 1; slot <= 3; ++slot)
        m_parts.sounds.setPath(slot, stored.soundPaths.at(size_t(slot - 1)));

    appearance.setInputTextColour(stored.inputTextColour);
    appearance.setInputBackColour(stored.inputBackColour);
    appearance.setOutputBackColour(stored.outputBackColour);
    appearance.setBotColour(stored.botColour);
    appearance.setPlayerColour(stored.playerColour);

    panel.setVisible(stored.panelShown);
    panel.timeoutField->setText(stored.timeout);
    panel.dictionaryBox->setEditText(stored.dictionary);

    // Toggled twice: the panel is as stored, with the widths and the toggle set for it.
    m_parts.layout.togglePanel();
    m_parts.layout.togglePanel();
    // setChecked raises toggled only when the state changes, so the scroll bars are set here for a
    // stored value equal to the box's earlier state as well.
    m_parts.layout.showScrollBars(panel.scrollBarsOption->isChecked());

    m_parts.game.restoreStored(stored.totalPoints, stored.records);
    appearance.rememberIndexes();
}

StoredSettings Lifecycle::collectSettings() const
{
    const SettingsPanel& panel = m_parts.panel;
    const QWidget& window = m_parts.window;
    StoredSettings stored;
    // The outer rectangle with the frame in force now; a minimised window keeps the one
    // it had before.
    const QRect outer = m_parts.layout.outerRectToKeep();
    if (WindowLayout::knowsPosition()) {
        stored.left = outer.x();
        stored.top = outer.y();
    } else {
        // The window's place is the compositor's and nobody tells it: the stored one stays,
        // the one in the file at the save if another copy saved one meanwhile.
        stored.left = m_atStart.left;
        stored.top = m_atStart.top;
    }
    // Never below the window's minimum, which a compositor's command can force it under for a while.
    stored.height = std::max(outer.height(), WindowLayout::MinimumHeight);
    stored.width = std::max(outer.width(), WindowLayout::MinimumWidth);
    stored.sizeIndex = panel.sizeBox->currentIndex();
    stored.fontIndex = panel.fontBox->currentIndex();
    stored.delayFrom = panel.delayFromField->text();
    stored.delayTo = panel.delayToField->text();
    for (int slot = 1; slot <= 3; ++slot)
        stored.soundPaths.at(size_t(slot - 1)) = m_parts.sounds.slot(slot).path();
    stored.capitals = panel.capitalsOption->isChecked();
    stored.scrollBars = panel.scrollBarsOption->isChecked();
    stored.inputTextColour = m_parts.appearance.inputTextColour();
    stored.inputBackColour = m_parts.appearance.inputBackColour();
    stored.outputBackColour = m_parts.appearance.outputBackColour();
    stored.botColour = m_parts.chat.botColour();
    stored.playerColour = m_parts.chat.playerColour();
    stored.panelShown = panel.isVisibleTo(&window);
    stored.timeout = panel.timeoutField->text();
    stored.totalPoints = m_parts.game.session().totalPoints;
    stored.dictionary = panel.dictionaryBox->currentText();
    stored.records = m_parts.game.records();
    return stored;
}

void Lifecycle::shutDown()
{
    const StoredSettings settings = collectSettings();
    // What another copy saved meanwhile is merged in; a second save (a logout, then the
    // close) adds nothing twice.
    const auto position
        = WindowLayout::knowsPosition() ? SettingsFile::Position::Known : SettingsFile::Position::Unknown;
    if (SettingsFile::save(settingsPath(), settings, m_atStart, position))
        m_atStart = settings;
    else
        m_parts.dialogs.showMessage(
            QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(settingsPath())));
}
