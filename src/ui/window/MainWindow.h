#pragma once

#include <QWidget>

#include <memory>
#include <optional>

class AppearanceController;
class ChatAnnouncer;
class ChatWriter;
class CheckBoxOption;
class Clock;
class ComboBoxField;
class Dialogs;
class DictionaryController;
class GameController;
class InputLine;
class Lifecycle;
class LineEditField;
class ProgramPlaces;
class QPushButton;
class RandomSource;
class SettingsPanel;
class SoundCues;
class SoundPlayer;
class TimerFactory;
class Transcript;
class WindowLayout;

// What the window takes from outside; any left empty is the real one.
struct MainWindowServices
{
    // Borrowed, not owned: whatever is passed must outlive the window, whose destructor may still
    // save and show a message.
    Dialogs* dialogs = nullptr;
    const Clock* clock = nullptr;
    RandomSource* random = nullptr;
    SoundPlayer* soundPlayer = nullptr;
    TimerFactory* timers = nullptr;
};

// The one window of the game. It builds the controls, connects them to the classes
// that own the rules, and its handlers, one line each, hand every event on. The
// handlers keep the names the game's design gives them: the control and the event.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(
        const ProgramPlaces& places, MainWindowServices services = {}, QWidget* parent = nullptr);
    // Defined in the source file, where the classes declared above are complete; the unique_ptr
    // members could not delete them here.
    ~MainWindow() override;

    Transcript& transcript() { return *m_transcript; }
    InputLine& inputLine() { return *m_inputLine; }
    QPushButton& panelToggle() { return *m_toggle; }
    SettingsPanel& settingsPanel() { return *m_panel; }
    GameController& game() { return *m_game; }
    DictionaryController& dictionary() { return *m_dictionary; }
    SoundCues& sounds() { return *m_sounds; }
    ChatWriter& chat() { return *m_chat; }
    AppearanceController& appearance() { return *m_appearance; }
    WindowLayout& layout() { return *m_layout; }
    Dialogs& dialogs() { return *m_dialogs; }

public Q_SLOTS:
    void FormCreate();
    void FormDestroy();
    void FormResize();
    void arrowsClick();
    void WMMouseWheel(int turn);
    void ScrollBarsOptionClick();
    void bigquestClick();
    void InputTextColourLabelClick();
    void InputBackColourLabelClick();
    void OutputBackColourLabelClick();
    void BotColourLabelClick();
    void PlayerColourLabelClick();
    void SizeBoxChange();
    void FontBoxChange();
    void SizeBoxKeyUp();
    void FontBoxKeyUp();
    void SubmitLine(std::optional<qint64> enterMoment);
    void Timer1Timer();
    void Timer2Timer();
    void Edit1KeyDown();
    void DictionaryBoxChange();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton9Click();
    void SpeedButton10Click();

    // The desktop session is ending (a logout): the settings are saved now.
    void saveForSessionEnd();
    // The program ends before its start-up has finished (a termination signal while a
    // start-up message box was open): nothing is saved, the settings file stays as it was.
    void endWithoutSaving();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void connectHandlers();
    void hookKeys();
    void connectGame();
    void connectAssistance(ChatAnnouncer& announcer);
    // The body is in MainWindow.cpp, so code in another source file could not instantiate it.
    template <typename Handler> void guarded(Handler&& handler);

    // Filled for services the caller left null, else empty. Members are destroyed in reverse
    // order, so these outlive m_appearance and m_lifecycle, which were given the dialogs.
    std::unique_ptr<Dialogs> m_ownDialogs;
    std::unique_ptr<Clock> m_ownClock;
    std::unique_ptr<RandomSource> m_ownRandom;
    std::unique_ptr<TimerFactory> m_ownTimers;
    // This pointer and the four below lead to the caller's object or to the default one; they are
    // set before the controls are built.
    Dialogs* m_dialogs;
    const Clock* m_clock;
    RandomSource* m_random;
    TimerFactory* m_timers;
    SoundPlayer* m_soundPlayer;

    InputLine* m_inputLine = nullptr;
    Transcript* m_transcript = nullptr;
    QPushButton* m_toggle = nullptr;
    SettingsPanel* m_panel = nullptr;

    // The panel's fields as the game's rules read them.
    std::unique_ptr<LineEditField> m_delayFrom;
    std::unique_ptr<LineEditField> m_delayTo;
    std::unique_ptr<LineEditField> m_timeout;
    std::unique_ptr<CheckBoxOption> m_capitals;
    std::unique_ptr<ComboBoxField> m_dictionaryName;

    ChatWriter* m_chat = nullptr;
    DictionaryController* m_dictionary = nullptr;
    GameController* m_game = nullptr;
    SoundCues* m_sounds = nullptr;
    // Null until the controls exist. The resize, move and show events use it unchecked, so none
    // may arrive before it is set.
    WindowLayout* m_layout = nullptr;
    std::unique_ptr<AppearanceController> m_appearance;
    std::unique_ptr<Lifecycle> m_lifecycle;
    // Set at the first show event, so that later ones skip firstShown.
    bool m_shown = false;
    // Set as FormDestroy begins its save; the destructor then skips the save after a close.
    bool m_destroyed = false;
    // Set by the first close and not cleared, so later close events are ignored.
    bool m_closing = false;
};
