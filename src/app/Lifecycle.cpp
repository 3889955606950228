/*
 * Loads the settings file into the window, panel, colours, sounds, records and session, and writes
 * them back when the form is destroyed. formCreate fills the controls first and only then runs the
 * handlers that act on them, loads the dictionary and prints the greeting. Sizes travel as outer
 * sizes, frame included: formCreate keeps the one it read in m_outerSize, applyOuterSize turns it
 * into a client size, and firstShown repeats that once the real frame is known. A value survives a
 * restart only while formCreate and formDestroy agree on its key and unit.
 */
#include "app/Lifecycle.h"

#include "app/AppearanceController.h"
#include "app/ClickableLabel.h"
#include "app/IniFile.h"
#include "app/SettingsPanel.h"
#include "app/WindowLayout.h"
#include "console/ChatWriter.h"
#include "dictionary/DictionaryController.h"
#include "game/GameController.h"
#include "sound/SoundCues.h"
#include "toolkit/Colour.h"
#include "toolkit/Dialogs.h"
#include "toolkit/WholeNumber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QWidget>

namespace {
const QString Position = QStringLiteral("Position");
const QString Settings = QStringLiteral("settings");
// Records are multiplied by this for the file and divided by it on loading: a record of 12 is
// stored as 6000 and comes back as 12.
constexpr int RecordScale = 500;

// Keeps a stored index inside its box: with a count of 7, index 6 passes, while 7 or -1 gives the
// fallback.
int indexWithin(int index, int count, int fallback)
{
    return index >= 0 && index < count ? index : fallback;
}
} // namespace

Lifecycle::Lifecycle(Parts parts, QString programFolder)
    : m_parts(parts)
    , m_programFolder(std::move(programFolder))
{
}

// Needs m_outerSize to be set. The minimum is applied to the outer size before the frame is taken
// off, because QWidget::resize counts the client area only: an outer width of 800 with 16 of frame
// makes a client width of 784.
void Lifecycle::applyOuterSize()
{
    WindowLayout& layout = m_parts.layout;
    layout.applyMinimumSize();
    const QSize extra = layout.frameExtra();
    m_parts.window.resize(std::max(m_outerSize.width(), int(WindowLayout::MinimumWidth)) - extra.width(),
        std::max(m_outerSize.height(), int(WindowLayout::MinimumHeight)) - extra.height());
    // Comes after the resize, so that the layout follows the new client size.
    layout.followClientSize();
}

void Lifecycle::firstShown()
{
    WindowLayout& layout = m_parts.layout;
    // The desktop's frame is known only now: the outer size and the layout rules
    // are applied again for it.
    if (!layout.frameExtra().isNull()) {
        applyOuterSize();
        layout.applyPanelState();
    }
    // Comes last, so that the final size is the one centred.
    layout.centreOnScreen();
}

void Lifecycle::formCreate()
{
    SettingsPanel& panel = m_parts.panel;
    AppearanceController& appearance = m_parts.appearance;
    GameController& game = m_parts.game;

    // The result is ignored, so a missing file or a failed removal does not hold up the start.
    QFile::remove(m_programFolder + QStringLiteral("/Lexiquester_install.exe"));

    IniFile ini(settingsPath());
    // The position is read but the window opens centred on the screen.
    ini.readInteger(Position, QStringLiteral("X"), 500);
    ini.readInteger(Position, QStringLiteral("Y"), 150);
    const int height = ini.readInteger(Position, QStringLiteral("H"), 371);
    const int width = ini.readInteger(Position, QStringLiteral("W"), 800);
    // Kept as a member because firstShown may have to apply it again with another frame.
    m_outerSize = QSize(width, height);
    applyOuterSize();

    panel.sizeBox->setCurrentIndex(indexWithin(ini.readInteger(Settings, QStringLiteral("size"), 0), 7, 0));
    panel.fontBox->setCurrentIndex(indexWithin(ini.readInteger(Settings, QStringLiteral("font"), 1), 3, 1));
    // The delays and the timeout go into their fields as text; no number is checked while loading.
    panel.delayFromField->setText(ini.readString(Settings, QStringLiteral("ottime"), QStringLiteral("1")));
    panel.delayToField->setText(ini.readString(Settings, QStringLiteral("dotime"), QStringLiteral("4")));
    panel.capitalsOption->setChecked(ini.readBool(Settings, QStringLiteral("big"), true));
    panel.scrollBarsOption->setChecked(ini.readBool(Settings, QStringLiteral("bars"), true));
    for (int slot = 1; slot <= 3; ++slot)
        m_parts.sounds.setPath(
            slot, ini.readString(Settings, QStringLiteral("sound%1").arg(slot), QString()));

    appearance.setInputTextColour(
        Colour::toQColor(ini.readInteger(Settings, QStringLiteral("inputcolor"), 0)));
    appearance.setInputBackColour(
        Colour::toQColor(ini.readInteger(Settings, QStringLiteral("inputfon"), 16777215)));
    appearance.setOutputBackColour(
        Colour::toQColor(ini.readInteger(Settings, QStringLiteral("outputfon"), 16777215)));
    appearance.setBotColour(Colour::toQColor(
        ini.readInteger(Settings, QStringLiteral("lexicolor"), ChatWriter::DefaultBotColour)));
    appearance.setPlayerColour(Colour::toQColor(
        ini.readInteger(Settings, QStringLiteral("youcolor"), ChatWriter::DefaultPlayerColour)));

    panel.setVisible(ini.readBool(Settings, QStringLiteral("arrows"), true));
    panel.timeoutField->setText(ini.readString(Settings, QStringLiteral("timing"), QStringLiteral("20")));
    panel.dictionaryBox->setEditText(ini.readString(Settings, QStringLiteral("dic"), QStringLiteral("dict")));
    game.session().totalPoints = ini.readInteger(Settings, QStringLiteral("och"), 0);

    m_parts.layout.arrowsClick();
    m_parts.layout.arrowsClick();
    m_parts.layout.scrollBarsOptionClick(panel.scrollBarsOption->isChecked());

    for (int length = 1; length <= RecordTable::Slots; ++length) {
        // The division drops the remainder: the default 99999900 gives 199999, which is saved as
        // 99999500 and read as 199999 again.
        const QString stored = ini.readString(Settings, QString::number(length), QStringLiteral("99999900"));
        // A hand-edited value that is no whole number reads as an empty slot.
        const auto value = WholeNumber::parse(stored);
        game.records().setRecord(length, value ? *value / RecordScale : RecordTable::NoRecord);
    }
    // Must follow the setting of both boxes above, since it takes their indexes as they stand now.
    appearance.rememberIndexes();
    ini.close();

    // Needs the size box filled: it throws Failure when the box's text is no whole number, and
    // that would end formCreate before the session is reset and the dictionary loaded.
    appearance.sizeBoxChange();
    appearance.fontBoxChange();

    GameSession& session = game.session();
    // The points of the session and the streak start from zero, while totalPoints keeps the value
    // loaded above.
    session.started = false;
    session.paused = false;
    session.sessionPoints = 0;
    session.streak = 0;

    // Both calls come after the dictionary box has received its name from the settings.
    m_parts.dictionary.listDictionaries();
    m_parts.dictionary.loadDictionary();

    const QString indent(10, u' ');
    // Passing false for spaced keeps the three greeting lines together, with no blank lines
    // between them.
    m_parts.chat.sayBotLine(indent + QStringLiteral("Добро пожаловать в тренажер Lexiquester!"), false);
    m_parts.chat.sayBotLine(indent + QStringLiteral("Для начала игры наберите команду \"!поехали\""), false);
    m_parts.chat.sayBotLine(indent
            + QStringLiteral(
                "С остальными командами можно ознакомиться, набрав первым символом знак вопроса"),
        false);
}

void Lifecycle::formDestroy()
{
    SettingsPanel& panel = m_parts.panel;
    const QWidget& window = m_parts.window;
    // The outer rectangle; a minimised window keeps the one it had before.
    QRect outer = window.frameGeometry();
    // normalGeometry leaves the frame out, unlike frameGeometry, so the frame's extra is added to
    // width and height: 784 plus 16 is saved as 800, the outer measure that formCreate expects.
    if (window.isMinimized()) {
        const QSize extra = m_parts.layout.frameExtra();
        outer = window.normalGeometry().adjusted(0, 0, extra.width(), extra.height());
    }

    IniFile ini(settingsPath());
    ini.writeInteger(Position, QStringLiteral("X"), outer.x());
    ini.writeInteger(Position, QStringLiteral("Y"), outer.y());
    ini.writeInteger(Position, QStringLiteral("H"), outer.height());
    ini.writeInteger(Position, QStringLiteral("W"), outer.width());
    ini.writeInteger(Settings, QStringLiteral("size"), panel.sizeBox->currentIndex());
    ini.writeInteger(Settings, QStringLiteral("font"), panel.fontBox->currentIndex());
    ini.writeString(Settings, QStringLiteral("ottime"), panel.delayFromField->text());
    ini.writeString(Settings, QStringLiteral("dotime"), panel.delayToField->text());
    for (int slot = 1; slot <= 3; ++slot)
        ini.writeString(Settings, QStringLiteral("sound%1").arg(slot), m_parts.sounds.slot(slot).path());
    ini.writeBool(Settings, QStringLiteral("big"), panel.capitalsOption->isChecked());
    ini.writeBool(Settings, QStringLiteral("bars"), panel.scrollBarsOption->isChecked());
    // The two input colours are read crosswise: the text colour from the background's label, and
    // the background from the text colour's label.
    ini.writeInteger(
        Settings, QStringLiteral("inputcolor"), Colour::fromQColor(panel.inputBackColourLabel->textColour()));
    ini.writeInteger(
        Settings, QStringLiteral("inputfon"), Colour::fromQColor(panel.inputTextColourLabel->backColour()));
    ini.writeInteger(
        Settings, QStringLiteral("outputfon"), Colour::fromQColor(panel.outputBackColourLabel->backColour()));
    // The chat already holds its colours as integers, so they need no conversion here.
    ini.writeInteger(Settings, QStringLiteral("lexicolor"), m_parts.chat.botColour());
    ini.writeInteger(Settings, QStringLiteral("youcolor"), m_parts.chat.playerColour());
    // isVisibleTo ignores whether the window itself is shown; isVisible would save false for an
    // open panel in a hidden window.
    ini.writeBool(Settings, QStringLiteral("arrows"), panel.isVisibleTo(&m_parts.window));
    ini.writeString(Settings, QStringLiteral("timing"), panel.timeoutField->text());
    ini.writeInteger(Settings, QStringLiteral("och"), m_parts.game.session().totalPoints);
    ini.writeString(Settings, QStringLiteral("dic"), panel.dictionaryBox->currentText());
    // The product is widened to 64 bits and written as text, since a record above 4294967 times
    // 500 no longer fits in 32 bits.
    for (int length = 1; length <= RecordTable::Slots; ++length)
        ini.writeString(Settings, QString::number(length),
            QString::number(qint64(m_parts.game.records().recordFor(length)) * RecordScale));
    // Written in one step: a failure leaves the old file as it was.
    if (!ini.close())
        m_parts.dialogs.showMessage(
            QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(ini.path())));
}
