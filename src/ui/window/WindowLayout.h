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
// panel toggle, the mouse wheel, making the input line the active control, and the
// window's outer size under the desktop's frame.
class WindowLayout : public QObject
{
    Q_OBJECT

public:
    static constexpr int PanelWidth = 200;
    static constexpr int ScrollStep = 20;
    static constexpr int MinimumWidth = 800;
    static constexpr int MinimumHeight = 450;
    // The panel's place by the window's outer width: its left edge this far, plus its own
    // width, from the right; the toggle, this wide, stands just left of it.
    static constexpr int PanelRightMargin = 22;
    static constexpr int ToggleWidth = 12;
    // The chat ends this far left of the toggle while the panel is shown; with the panel
    // hidden it is this much narrower than the window, and the toggle this far from its
    // right edge.
    static constexpr int ChatToToggle = 14;
    static constexpr int HiddenPanelChatMargin = 44;
    static constexpr int HiddenPanelToggleFromRight = 30;

    WindowLayout(QWidget& window, Transcript& transcript, InputLine& inputLine, QPushButton& toggle,
        SettingsPanel& panel);

    // Whether the platform tells and sets where the window stands on the screen. A Wayland
    // compositor places its windows itself and tells a client nothing of the place: there the
    // window is never centred by the program and its stored position is kept as it was.
    static bool knowsPosition();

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
    void togglePanel();
    // The panel, the toggle and (with chatWidths) the widths of the chat for the panel's
    // state and the window's outer width, as the toggle leaves them.
    void applyPanelGeometry(bool chatWidths);
    void scrollByWheel(int turn);
    void showScrollBars(bool checked);
    void makeInputActive();
    void followEnd();
    // Minimum outer size 800 x 450, whatever frame the desktop gives the window (never more
    // than the window's size at that moment).
    void applyMinimumSize();
    // The client size that gives the window this outer size with the frame now in force.
    void resizeOuter(QSize outer);
    // Centred by the outer size: the frame's top-left corner is placed. Nothing where the
    // platform places the window itself.
    void centreOnScreen();

    // The outer size the window is to have (from the settings file), capped to the screen;
    // applied now, and again once the desktop has framed the window.
    void setOuterSize(QSize outer);
    // The window has been shown for the first time.
    void firstShown();
    // The window was moved, resized, exposed, maximised, minimised or restored. Once the
    // desktop's frame is known the outer size is applied under it; whenever the frame
    // changes the minimum stays an outer 800 x 450.
    void followFrame();
    // The outer rectangle to keep: the one now, or for a minimised window the one it had
    // when last seen shown.
    QRect outerRectToKeep() const;

Q_SIGNALS:
    // The mouse wheel turned over the window, where the chat does not scroll itself.
    void wheelTurned(int turn);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    Transcript& m_transcript;
    InputLine& m_inputLine;
    QPushButton& m_toggle;
    SettingsPanel& m_panel;
    void applyOuterSize();

    QSize m_clientSize;
    bool m_redirecting = false;
    // The stored outer size, capped to the screen.
    QSize m_outerSize { 866, 455 };
    // The frame the outer size was last applied for.
    QMargins m_margins;
    bool m_shown = false;
    bool m_centred = false;
    // The outer rectangle the window had when last seen shown (maximised or normal).
    QRect m_lastOuter;
};
