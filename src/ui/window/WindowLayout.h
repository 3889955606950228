#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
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
    // The frame the desktop draws around the client area as it stands now; none
    // without a window manager, or before the window manager has framed the window.
    QMargins frameMargins() const;
    QSize frameExtra() const;
    // The outer rectangle: the client area widened by the frame now in force.
    QRect outerRect() const;
    // The largest outer size that fits the screen the window opens on, never below the minimum.
    QSize fitOuterSize(QSize outer) const;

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
    // Minimum outer size 800 x 450, whatever frame the desktop gives the window (never more
    // than the window's size at that moment).
    void applyMinimumSize();
    // The client size that gives the window this outer size with the frame now in force.
    void resizeOuter(QSize outer);
    // Centred by the outer size: the frame's top-left corner is placed.
    void centreOnScreen();

Q_SIGNALS:
    // The window was exposed: the window manager may have framed it or changed its frame
    // without moving the client area, which gives no move event.
    void frameMayHaveChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    Transcript& m_transcript;
    InputLine& m_inputLine;
    QPushButton& m_toggle;
    SettingsPanel& m_panel;
    QSize m_clientSize;
    bool m_redirecting = false;
};
