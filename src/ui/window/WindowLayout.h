#pragma once

#include <QObject>
#include <QSize>

class InputLine;
class QPushButton;
class QWidget;
class SettingsPanel;
class Transcript;

// Places the chat and the settings panel in the window: anchoring on resize, the
// panel toggle, the mouse wheel and making the input line the active control.
class WindowLayout : public QObject
{
    Q_OBJECT

public:
    static constexpr int PanelWidth = 200;
    static constexpr int ScrollStep = 20;
    static constexpr int MinimumWidth = 800;
    static constexpr int MinimumHeight = 450;

    WindowLayout(QWidget& window, Transcript& transcript, InputLine& inputLine, QPushButton& toggle,
        SettingsPanel& panel);

    // The outer width of the window, frame included.
    int windowWidth() const;
    QSize frameExtra() const;

    // Controls keep their distance to the anchored edges for the window's client size now.
    void followWindowSize();
    void placePanelAndToggle();
    void togglePanel();
    // The widths and the toggle's place for the panel's state, as the toggle leaves them.
    void applyPanelState();
    void scrollByWheel(int turn);
    void showScrollBars(bool checked);
    void makeInputActive();
    void followEnd();
    // Minimum outer size 800 x 450, whatever frame the desktop gives the window.
    void applyMinimumSize();
    void centreOnScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    Transcript& m_transcript;
    InputLine& m_inputLine;
    QPushButton& m_toggle;
    SettingsPanel& m_panel;
    QSize m_clientSize;
};
