/*
 * Assembles the game's window: it picks the services, builds the controls, creates the classes
 * that hold the rules, sounds, layout and settings, and connects them by signals. Player input
 * arrives in short handlers that pass it to the owning class, and what the rules report comes back
 * as signals acting on the widgets. Start-up is the constructor's last step. Saving is reached
 * from closing, from destruction and from a session's end, with two flags keeping the first two
 * from saving twice.
 */
#include "ui/window/MainWindow.h"
#include "ui/window/LayoutPalette.h"

#include "Version.h"
#include "core/chat/ChatWriter.h"
#include "core/dictionary/DictionaryController.h"
#include "core/game/GameController.h"
#include "core/game/TimingFields.h"
#include "core/platform/HandlerGuard.h"
#include "core/platform/SystemClock.h"
#include "core/platform/SystemRandom.h"
#include "core/platform/SystemTimers.h"
#include "core/sound/SoundCues.h"
#include "ui/chat/InputLine.h"
#include "ui/chat/LayoutHint.h"
#include "ui/chat/Transcript.h"
#include "ui/platform/CheckBoxOption.h"
#include "ui/platform/ComboBoxField.h"
#include "ui/platform/KeyHook.h"
#include "ui/platform/LineEditField.h"
#include "ui/platform/QtDialogs.h"
#include "ui/sound/LazySoundPlayer.h"
#include "ui/window/Accessibility.h"
#include "ui/window/AppearanceController.h"
#include "ui/window/ChatAnnouncer.h"
#include "ui/window/ClickableLabel.h"
#include "ui/window/Fonts.h"
#include "ui/window/Lifecycle.h"
#include "ui/window/ScopedApplicationFont.h"
#include "ui/window/SettingsPanel.h"
#include "ui/window/WindowLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QSessionManager>
#include <QToolButton>
#include <QUrl>

// The order of the steps matters: services first, then the controls, then the classes that take
// references to both, then the connections, and start-up at the end.
MainWindow::MainWindow(const ProgramPlaces& places, MainWindowServices services, QWidget* parent)
    : QWidget(parent)
{
    // The face has to be registered before buildControls asks for the window's font.
    Fonts::registerBundledFaces();
    Accessibility::install();
    // A default is made only for a service the caller left null, so a bench or a test can hand in
    // its own.
    if (!services.dialogs)
        m_ownDialogs = std::make_unique<QtDialogs>(this);
    if (!services.clock)
        m_ownClock = std::make_unique<SystemClock>();
    if (!services.random)
        m_ownRandom = std::make_unique<SystemRandom>();
    if (!services.timers)
        m_ownTimers = std::make_unique<SystemTimers>();
    m_dialogs = services.dialogs ? services.dialogs : m_ownDialogs.get();
    m_clock = services.clock ? services.clock : m_ownClock.get();
    m_random = services.random ? services.random : m_ownRandom.get();
    m_timers = services.timers ? services.timers : m_ownTimers.get();
    // The default player is a child of the window, so Qt deletes it with the window; the other
    // defaults are held by unique_ptr.
    m_soundPlayer = services.soundPlayer ? services.soundPlayer : new LazySoundPlayer(this);

    buildControls();
    SettingsPanel& p = *m_panel;
    // The rules work on these wrappers instead of the widgets, so the wrappers must exist before
    // the controllers that receive them.
    m_delayFrom = std::make_unique<LineEditField>(*p.delayFromField);
    m_delayTo = std::make_unique<LineEditField>(*p.delayToField);
    m_timeout = std::make_unique<LineEditField>(*p.timeoutField);
    m_capitals = std::make_unique<CheckBoxOption>(*p.capitalsOption);
    m_dictionaryName = std::make_unique<ComboBoxField>(*p.dictionaryBox);

    // The lambda looks m_game up when it is called. The announcer can therefore be made before the
    // game, but must not ask for the word until the game exists.
    auto* announcer = new ChatAnnouncer(
        *m_transcript, *m_inputLine, [this] { return m_game->session().currentWord; }, this);
    // Before the line is handled: its replies are announced, not taken for the welcome.
    connect(m_inputLine, &InputLine::submitted, announcer, &ChatAnnouncer::lineSubmitted);
    // The writer is given the announcer, not the transcript; a line written straight to the
    // transcript would never be spoken.
    m_chat = new ChatWriter(*announcer, *m_clock, this);
    m_dictionary = new DictionaryController(places, *m_dictionaryName, *m_dialogs, *m_chat, this);
    m_game = new GameController(*m_chat, { *m_delayFrom, *m_delayTo, *m_timeout, *m_capitals }, *m_dictionary,
        *m_clock, *m_random, *m_timers, this);
    m_sounds = new SoundCues(*m_soundPlayer, *m_dialogs, this);
    m_layout = new WindowLayout(*this, *m_transcript, *m_inputLine, *m_toggle, *m_panel);
    m_appearance = std::make_unique<AppearanceController>(
        *m_panel, *m_transcript, *m_inputLine, *m_chat, *m_layout, *m_dialogs);
    m_lifecycle = std::make_unique<Lifecycle>(Lifecycle::Parts { *this, *m_panel, *m_layout, *m_appearance,
                                                  *m_chat, *m_dictionary, *m_game, *m_sounds, *m_dialogs },
        places);
    // Slots run in the order they were connected, so this stays below the announcer's own
    // connection to submitted.
    connectHandlers();
    connectGame();
    connectAssistance(*announcer);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &MainWindow::saveForSessionEnd);
    hookKeys();
    // Signals sent during start-up, such as a loaded dictionary, already find their receivers.
    // Start-up may open message boxes with their own event loop, so events can arrive before the
    // constructor has returned.
    FormCreate();
}

MainWindow::~MainWindow()
{
    // A window destroyed without being closed still saves; shutdown runs once.
    FormDestroy();
    // The boxes' last focus-out as the controls go must reach no handler: the classes
    // behind the handlers are gone by then.
    for (QComboBox* box : m_panel->findChildren<QComboBox*>()) {
        // The box and its line edit are separate senders, so each is disconnected by itself; the
        // null signal and slot match every connection to this window.
        disconnect(box, nullptr, this, nullptr);
        disconnect(box->lineEdit(), nullptr, this, nullptr);
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Shutdown runs while the event loop still runs, so that the message box of a
    // failed save stays until the player has read it; only then does the program end.
    // A second close while that box is open waits for the first.
    if (m_closing) {
        // An ignored close event leaves the window open.
        event->ignore();
        return;
    }
    // Set before the save, because the save's message box runs an event loop through which a
    // second close can come in.
    m_closing = true;
    FormDestroy();
    QWidget::closeEvent(event);
}

// Calls the lifecycle directly and leaves m_destroyed unset, so the close that may follow saves
// once more with whatever changed in between.
void MainWindow::saveForSessionEnd()
{
    guarded([this] { m_lifecycle->shutDown(); });
}

// With m_destroyed set, the destructor's FormDestroy does nothing and the settings file stays
// untouched; with m_closing set, a close event that still arrives is ignored.
void MainWindow::endWithoutSaving()
{
    m_destroyed = true;
    m_closing = true;
}

// Hands the handler to runHandler together with the window's dialogs, so m_dialogs must be set
// before the first call.
template <typename Handler> void MainWindow::guarded(Handler&& handler)
{
    runHandler(*m_dialogs, std::forward<Handler>(handler));
}

void MainWindow::buildControls()
{
    // Only while the controls are made: the message boxes of the start-up that follows
    // and every dialog keep the desktop's font.
    const ScopedApplicationFont buildingFont(Fonts::windowFont());
    // The title is joined at compile time, which works only while the version macro is a string
    // literal.
    setWindowTitle(QStringLiteral("Lexiquester v." LEXIQUESTER_VERSION));
    setPalette(LayoutPalette::palette());
    setAutoFillBackground(true);
    setFont(Fonts::windowFont());
    // The window is still hidden, so Qt holds the resize event back until it is shown; resizeEvent
    // uses m_layout, which does not exist yet. At this height the input line ends at 388 + 21 =
    // 409, 8 pixels above the bottom edge.
    resize(850, 417);

    // The input line comes first in the tab order and holds the focus when the window opens.
    m_inputLine = new InputLine(this);
    // The clock must have been chosen by now, which is why the services come before the controls.
    m_inputLine->setClock(m_clock);
    m_inputLine->setGeometry(8, 388, 654, 21);
    m_inputLine->setAccessibleName(QStringLiteral("Поле ввода"));
    m_transcript = new Transcript(this);
    m_transcript->setGeometry(8, 8, 654, 373);
    m_transcript->setAccessibleName(QStringLiteral("Журнал чата"));
    m_toggle = new QPushButton(QStringLiteral(">"), this);
    QFont bold = m_toggle->font();
    bold.setBold(true);
    m_toggle->setFont(bold);
    m_toggle->setGeometry(288, 8, 12, 402);
    m_toggle->setToolTip(QStringLiteral("Скрыть панель настроек"));
    m_toggle->setAccessibleName(QStringLiteral("Скрыть панель настроек"));
    m_panel = new SettingsPanel(this);
    m_panel->setGeometry(648, 8, 200, 401);
    // Tab goes from the chat to the toggle, then down the panel, group by group.
    QWidget* previous = m_inputLine;
    // Each pass links the previous widget to the next and moves on: input line to transcript,
    // transcript to toggle, toggle to the panel's first control.
    for (QWidget* next : QList<QWidget*> { m_transcript, m_toggle } + m_panel->tabOrder())
        QWidget::setTabOrder(std::exchange(previous, next), next);
    m_inputLine->setFocus();
}

void MainWindow::connectHandlers()
{
    SettingsPanel& p = *m_panel;
    connect(m_inputLine, &InputLine::submitted, this, &MainWindow::SubmitLine);
    connect(m_toggle, &QPushButton::clicked, this, &MainWindow::arrowsClick);
    connect(m_layout, &WindowLayout::wheelTurned, this, &MainWindow::WMMouseWheel);
    // Unlike the text and list signals below, toggled also fires when the program changes the box,
    // so restoring the stored settings can run these two handlers.
    connect(p.scrollBarsOption, &QCheckBox::toggled, this, &MainWindow::ScrollBarsOptionClick);
    connect(p.capitalsOption, &QCheckBox::toggled, this, &MainWindow::bigquestClick);
    connect(p.inputTextColourLabel, &ClickableLabel::clicked, this, &MainWindow::InputTextColourLabelClick);
    connect(p.inputBackColourLabel, &ClickableLabel::clicked, this, &MainWindow::InputBackColourLabelClick);
    connect(p.outputBackColourLabel, &ClickableLabel::clicked, this, &MainWindow::OutputBackColourLabelClick);
    connect(p.botColourLabel, &ClickableLabel::clicked, this, &MainWindow::BotColourLabelClick);
    connect(p.playerColourLabel, &ClickableLabel::clicked, this, &MainWindow::PlayerColourLabelClick);
    // Changes by the player only: typing, deleting, pasting or picking an item
    // (also the one already shown); never a change made by the program.
    connect(p.sizeBox->lineEdit(), &QLineEdit::textEdited, this, &MainWindow::SizeBoxChange);
    connect(p.sizeBox, &QComboBox::activated, this, &MainWindow::SizeBoxChange);
    connect(p.fontBox->lineEdit(), &QLineEdit::textEdited, this, &MainWindow::FontBoxChange);
    connect(p.fontBox, &QComboBox::activated, this, &MainWindow::FontBoxChange);
    // Filling in the stored name at start-up does not come through here, so start-up loads the
    // dictionary itself.
    connect(p.dictionaryBox->lineEdit(), &QLineEdit::textEdited, this, &MainWindow::DictionaryBoxChange);
    connect(p.dictionaryBox, &QComboBox::activated, this, &MainWindow::DictionaryBoxChange);
    connect(p.editButton, &QToolButton::clicked, this, &MainWindow::SpeedButton4Click);
    connect(&m_game->questionDelayTimer(), &GameTimer::expired, this, &MainWindow::Timer1Timer);
    connect(&m_game->answerTimeoutTimer(), &GameTimer::expired, this, &MainWindow::Timer2Timer);
    // One row for each sound slot, with the columns choose, clear and play. The button numbers do
    // not follow the columns in the first row. For example, i = 1 with clear gives
    // SpeedButton6Click, which clears slot 2.
    const std::array<std::array<void (MainWindow::*)(), 3>, 3> soundHandlers { {
        { &MainWindow::SpeedButton2Click, &MainWindow::SpeedButton3Click, &MainWindow::SpeedButton1Click },
        { &MainWindow::SpeedButton5Click, &MainWindow::SpeedButton6Click, &MainWindow::SpeedButton7Click },
        { &MainWindow::SpeedButton8Click, &MainWindow::SpeedButton9Click, &MainWindow::SpeedButton10Click },
    } };
    for (size_t i = 0; i < 3; ++i) {
        connect(p.soundRows[i].choose, &QToolButton::clicked, this, soundHandlers[i][0]);
        connect(p.soundRows[i].clear, &QToolButton::clicked, this, soundHandlers[i][1]);
        connect(p.soundRows[i].play, &QToolButton::clicked, this, soundHandlers[i][2]);
    }
}

void MainWindow::connectGame()
{
    // What the rules report, carried out on the widgets.
    const auto clearInput = [this] { m_inputLine->clear(); };
    connect(m_chat, &ChatWriter::inputConsumed, m_inputLine, clearInput);
    connect(m_game, &GameController::inputConsumed, m_inputLine, clearInput);
    connect(m_game, &GameController::cueRequested, m_sounds, &SoundCues::playSlot);
    // Quitting from the game goes through close, so it saves just as the close button does.
    connect(m_game, &GameController::quitRequested, this, &QWidget::close);
    connect(m_dictionary, &DictionaryController::loaded, m_layout, &WindowLayout::makeInputActive);
    connect(m_dictionary, &DictionaryController::editRequested, this,
        [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
    connect(m_sounds, &SoundCues::slotShown, m_panel, &SettingsPanel::showSound);
}

void MainWindow::connectAssistance(ChatAnnouncer& announcer)
{
    // The layout hint, and what a screen reader is told while the focus stays in the input line.
    auto* hint = new LayoutHint(*m_inputLine, m_game->session());
    connect(&announcer, &ChatAnnouncer::lineWritten, hint, &LayoutHint::refresh);
    // Connected after SubmitLine, so the hint is hidden once the line has been handled, even if
    // the replies refreshed it meanwhile.
    connect(m_inputLine, &InputLine::submitted, hint, &QWidget::hide);
    connect(hint, &LayoutHint::appeared, &announcer, &ChatAnnouncer::announce);
    // The announcer is also the context object, so the captured reference is not used after the
    // announcer is gone.
    connect(m_game, &GameController::cueRequested, &announcer, [&announcer](int slot) {
        if (slot == int(Cue::Wrong))
            announcer.announceWrongLine();
    });
}

void MainWindow::hookKeys()
{
    SettingsPanel& p = *m_panel;
    KeyHook* size = KeyHook::install(p.sizeBox);
    size->setCharacterFilter(
        [](QChar c) { return std::optional(AppearanceController::sizeBoxCharacter(c)); });
    connect(size, &KeyHook::keyUp, this, &MainWindow::SizeBoxKeyUp);
    KeyHook* font = KeyHook::install(p.fontBox);
    font->setCharacterFilter(
        [](QChar c) { return std::optional(AppearanceController::fontBoxCharacter(c)); });
    connect(font, &KeyHook::keyUp, this, &MainWindow::FontBoxKeyUp);
    // The dictionary box shares the font box's filter but has no key-up handler.
    KeyHook::install(p.dictionaryBox)->setCharacterFilter([](QChar c) {
        return std::optional(AppearanceController::fontBoxCharacter(c));
    });
    // A filter returns the character to let it in and an empty optional to refuse it.
    for (QLineEdit* field : { p.delayFromField, p.delayToField }) {
        KeyHook::install(field)->setCharacterFilter(
            [](QChar c) { return TimingFields::delayCharacterPasses(c) ? std::optional(c) : std::nullopt; });
    }
    KeyHook* timeout = KeyHook::install(p.timeoutField);
    connect(timeout, &KeyHook::keyDown, this, &MainWindow::Edit1KeyDown);
    timeout->setCharacterFilter(
        [](QChar c) { return TimingFields::timeoutCharacterPasses(c) ? std::optional(c) : std::nullopt; });
}

// The layout first fits the controls to the new size, then takes note of the window's frame; a
// move needs only the second step.
void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
    m_layout->followFrame();
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    m_layout->followFrame();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Title, palette and font changes arrive here while the controls are being built, before
    // m_layout exists; only a change of window state may reach it.
    if (event->type() == QEvent::WindowStateChange)
        m_layout->followFrame();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again after the window has been hidden, so the flag keeps this work to the
    // first one.
    if (!m_shown) {
        m_shown = true;
        m_layout->firstShown();
        m_soundPlayer->warmUp();
    }
}

// The handlers: each hands its event to the class that owns it.

void MainWindow::FormCreate()
{
    guarded([this] { m_lifecycle->startUp(); });
}

// Called by closeEvent and by the destructor. The flag is set before the save starts, so the
// second caller finds it set, and a save that failed is not tried again.
void MainWindow::FormDestroy()
{
    if (!std::exchange(m_destroyed, true))
        guarded([this] { m_lifecycle->shutDown(); });
}

void MainWindow::FormResize()
{
    m_layout->followWindowSize();
}
void MainWindow::arrowsClick()
{
    m_layout->togglePanel();
}
void MainWindow::WMMouseWheel(int turn)
{
    m_layout->scrollByWheel(turn);
}
void MainWindow::ScrollBarsOptionClick()
{
    m_layout->showScrollBars(m_panel->scrollBarsOption->isChecked());
}
// The option's state is not read here: the rules read it through the wrapper they were given.
void MainWindow::bigquestClick()
{
    m_layout->makeInputActive();
}
void MainWindow::InputTextColourLabelClick()
{
    m_appearance->chooseInputTextColour();
}
void MainWindow::InputBackColourLabelClick()
{
    m_appearance->chooseInputBackColour();
}
void MainWindow::OutputBackColourLabelClick()
{
    m_appearance->chooseOutputBackColour();
}
void MainWindow::BotColourLabelClick()
{
    m_appearance->chooseBotColour();
}
void MainWindow::PlayerColourLabelClick()
{
    m_appearance->choosePlayerColour();
}
void MainWindow::SizeBoxChange()
{
    guarded([this] { m_appearance->applyTextSize(); });
}
void MainWindow::FontBoxChange()
{
    guarded([this] { m_appearance->applyFontFace(); });
}
// The key's edit has already gone through SizeBoxChange by the time the key is released.
void MainWindow::SizeBoxKeyUp()
{
    guarded([this] { m_appearance->restoreTextSize(); });
}
void MainWindow::FontBoxKeyUp()
{
    guarded([this] { m_appearance->restoreFontFace(); });
}
// The text is copied out before the rules run, since they can empty the field through
// inputConsumed. The moment of Enter is optional and is passed on as it came.
void MainWindow::SubmitLine(std::optional<qint64> enterMoment)
{
    guarded([this, enterMoment] { m_game->submitLine(m_inputLine->text(), enterMoment); });
}
// The pause before a question and the time limit for an answer both end in askQuestion, and
// neither handler tells it which timer expired.
void MainWindow::Timer1Timer()
{
    m_game->askQuestion();
}
void MainWindow::Timer2Timer()
{
    m_game->askQuestion();
}
void MainWindow::Edit1KeyDown()
{
    guarded([this] { TimingFields::correctTimeout(*m_timeout, *m_dialogs); });
}
// Runs for each edit as well as for a picked item, so typing a five-letter name asks for five
// loads.
void MainWindow::DictionaryBoxChange()
{
    guarded([this] { m_dictionary->loadDictionary(); });
}
void MainWindow::SpeedButton4Click()
{
    m_dictionary->openInEditor();
}
// Buttons 1, 2 and 3 play, choose and clear slot 1. Buttons 5 to 7 and 8 to 10 choose, clear and
// play slots 2 and 3.
void MainWindow::SpeedButton1Click()
{
    m_sounds->playSlot(1);
}
void MainWindow::SpeedButton2Click()
{
    m_sounds->chooseSlotFile(1);
}
void MainWindow::SpeedButton3Click()
{
    m_sounds->clearSlot(1);
}
void MainWindow::SpeedButton5Click()
{
    m_sounds->chooseSlotFile(2);
}
void MainWindow::SpeedButton6Click()
{
    m_sounds->clearSlot(2);
}
// The same call serves the game's cues, so the button plays the slot as the game would.
void MainWindow::SpeedButton7Click()
{
    m_sounds->playSlot(2);
}
void MainWindow::SpeedButton8Click()
{
    m_sounds->chooseSlotFile(3);
}
void MainWindow::SpeedButton9Click()
{
    m_sounds->clearSlot(3);
}
void MainWindow::SpeedButton10Click()
{
    m_sounds->playSlot(3);
}
