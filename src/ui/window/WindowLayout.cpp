#include "ui/window/WindowLayout.h"

#include "ui/chat/InputLine.h"
#include "ui/chat/Transcript.h"
#include "ui/window/SettingsPanel.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

WindowLayout::WindowLayout(
    QWidget& window, Transcript& transcript, InputLine& inputLine, QPushButton& toggle, SettingsPanel& panel)
    : QObject(&window)
    , m_window(window)
    , m_transcript(transcript)
    , m_inputLine(inputLine)
    , m_toggle(toggle)
    , m_panel(panel)
    , m_clientSize(window.size())
{
    // The wheel is watched on the window's own widgets, where it arrives, and passes on to
    // their parents while nobody takes it.
    window.installEventFilter(this);
    for (QWidget* widget : window.findChildren<QWidget*>())
        widget->installEventFilter(this);
}

namespace {

const QScreen* screenOf(const QWidget& window)
{
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

// The frame as an X window manager announces it now (_NET_FRAME_EXTENTS: left, right, top,
// bottom). The toolkit reads it again only after the window has been moved or resized, and a
// window manager may change the frame after that, as openbox does on maximising.
std::optional<QMargins> announcedFrame(const QWidget& window)
{
    if (QGuiApplication::platformName() != u"xcb" || !window.windowHandle())
        return std::nullopt;
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    static const xcb_atom_t extents = [connection] {
        const char name[] = "_NET_FRAME_EXTENTS";
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }();
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window.windowHandle()->winId());
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, id, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32
        || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto* value = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    return QMargins(int(value[0]), int(value[2]), int(value[1]), int(value[3]));
}

} // namespace

bool WindowLayout::knowsPosition()
{
    // "wayland", and its variants such as "wayland-egl".
    return !QGuiApplication::platformName().startsWith(u"wayland");
}

QMargins WindowLayout::frameMargins() const
{
    if (const QWindow* handle = m_window.windowHandle(); handle && m_window.isVisible()) {
        const QMargins margins = announcedFrame(m_window).value_or(handle->frameMargins());
        return { std::max(0, margins.left()), std::max(0, margins.top()), std::max(0, margins.right()),
            std::max(0, margins.bottom()) };
    }
    // Without a window manager there is no frame and both rectangles agree.
    const QRect frame = m_window.frameGeometry();
    const QRect client = m_window.geometry();
    return { std::max(0, client.left() - frame.left()), std::max(0, client.top() - frame.top()),
        std::max(0, frame.right() - client.right()), std::max(0, frame.bottom() - client.bottom()) };
}

QSize WindowLayout::frameExtra() const
{
    const QMargins margins = frameMargins();
    return { margins.left() + margins.right(), margins.top() + margins.bottom() };
}

QRect WindowLayout::outerRect() const
{
    return m_window.geometry().marginsAdded(frameMargins());
}

int WindowLayout::windowWidth() const
{
    return m_window.width() + frameExtra().width();
}

QSize WindowLayout::fitOuterSize(QSize outer) const
{
    QSize fitted(std::max(outer.width(), int(MinimumWidth)), std::max(outer.height(), int(MinimumHeight)));
    if (const QScreen* screen = screenOf(m_window)) {
        const QSize available = screen->availableGeometry().size();
        fitted = fitted.boundedTo(available).expandedTo(QSize(MinimumWidth, MinimumHeight));
    }
    return fitted;
}

void WindowLayout::applyMinimumSize()
{
    const QSize wanted = QSize(MinimumWidth, MinimumHeight) - frameExtra();
    // Never above the size the window has now: the toolkit would resize the window up to a
    // larger minimum, and a window manager that is maximising it would take that as an order.
    m_window.setMinimumSize(wanted.boundedTo(m_window.size()));
}

void WindowLayout::resizeOuter(QSize outer)
{
    m_window.resize(outer - frameExtra());
}

void WindowLayout::centreOnScreen()
{
    const QScreen* screen = screenOf(m_window);
    // Where the compositor places the window, a position asked for is only remembered by the
    // toolkit and reported back as if it were the window's.
    if (!screen || !knowsPosition())
        return;
    const QRect area = screen->geometry();
    const QMargins margins = frameMargins();
    const QSize outer = m_window.size().grownBy(margins);
    // The client area is placed inside the frame's place: a frame position would leave it to
    // the window manager to tell the two apart, and some take it for the client's.
    const QPoint frame(area.left() + std::max(0, (area.width() - outer.width()) / 2),
        area.top() + std::max(0, (area.height() - outer.height()) / 2));
    m_window.setGeometry(QRect(frame + QPoint(margins.left(), margins.top()), m_window.size()));
}

void WindowLayout::followWindowSize()
{
    const QSize size = m_window.size();
    const int dw = size.width() - m_clientSize.width();
    const int dh = size.height() - m_clientSize.height();
    m_clientSize = size;
    if (dw != 0 || dh != 0) {
        // The transcript stretches both ways, the input line in width and follows the
        // bottom edge, the panel stretches in height.
        m_transcript.setGeometry(m_transcript.geometry().adjusted(0, 0, dw, dh));
        m_inputLine.setGeometry(m_inputLine.geometry().adjusted(0, dh, dw, dh));
        m_panel.setGeometry(m_panel.geometry().adjusted(0, 0, 0, dh));
    }
    applyPanelGeometry(false);
}

void WindowLayout::applyPanelGeometry(bool chatWidths)
{
    const int outer = windowWidth();
    const bool shown = m_panel.isVisibleTo(&m_window);
    m_panel.move(outer - PanelWidth - PanelRightMargin, m_panel.y());
    // Hidden panel: the toggle stays in view at the window's right edge.
    m_toggle.move(shown ? m_panel.x() - ToggleWidth : outer - HiddenPanelToggleFromRight, m_toggle.y());
    m_toggle.resize(m_toggle.width(), m_panel.height());
    if (chatWidths) {
        const int width = shown ? m_toggle.x() - ChatToToggle : outer - HiddenPanelChatMargin;
        m_transcript.resize(width, m_transcript.height());
        m_inputLine.resize(width, m_inputLine.height());
    }
    m_transcript.viewport()->update();
}

void WindowLayout::togglePanel()
{
    const bool show = !m_panel.isVisibleTo(&m_window);
    m_panel.setVisible(show);
    applyPanelGeometry(true);
    const QString tip
        = show ? QStringLiteral("Скрыть панель настроек") : QStringLiteral("Развернуть панель настроек");
    m_toggle.setText(show ? QStringLiteral(">") : QStringLiteral("<"));
    m_toggle.setToolTip(tip);
    m_toggle.setAccessibleName(tip);
    makeInputActive();
    followEnd();
}

void WindowLayout::scrollByWheel(int turn)
{
    const int step = turn >= 0 ? ScrollStep : -ScrollStep;
    if (!m_panel.isVisibleTo(&m_window)) {
        // Hidden panel: the wheel scrolls the transcript, as far as one notch does there.
        QScrollBar* bar = m_transcript.verticalScrollBar();
        const int lines = QApplication::wheelScrollLines() * bar->singleStep();
        bar->setValue(bar->value() - (turn >= 0 ? lines : -lines));
        return;
    }
    QScrollBar* bar = m_panel.verticalScrollBar();
    const int position = bar->value();
    if (position == 0 && step > 0)
        return;
    if (position == bar->maximum() && step < 0)
        return;
    bar->setValue(std::clamp(position - step, 0, bar->maximum()));
}

void WindowLayout::showScrollBars(bool checked)
{
    m_transcript.setVerticalScrollBarPolicy(checked ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_transcript.setHorizontalScrollBarPolicy(checked ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    makeInputActive();
    followEnd();
}

void WindowLayout::makeInputActive()
{
    if (m_window.focusWidget() != &m_inputLine)
        m_inputLine.setFocus(Qt::OtherFocusReason);
}

void WindowLayout::followEnd()
{
    m_transcript.followEnd();
}

void WindowLayout::applyOuterSize()
{
    applyMinimumSize();
    resizeOuter(fitOuterSize(m_outerSize));
    applyMinimumSize();
    followWindowSize();
}

void WindowLayout::setOuterSize(QSize outer)
{
    m_outerSize = outer;
    applyOuterSize();
}

void WindowLayout::firstShown()
{
    m_shown = true;
    // Its exposure reaches the window system's window, which exists from now on.
    if (QWindow* handle = m_window.windowHandle())
        handle->installEventFilter(this);
    followFrame();
    if (!m_centred)
        centreOnScreen();
}

void WindowLayout::followFrame()
{
    if (!m_shown)
        return;
    const QMargins margins = frameMargins();
    if (margins != m_margins) {
        // The minimum is an outer size under any frame, the maximised one included.
        m_margins = margins;
        applyMinimumSize();
        // The window manager has just framed the window: the stored size becomes its outer
        // size, centred, and the widths follow the outer width.
        const bool normal = !(m_window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
        if (!m_centred && normal && !margins.isNull()) {
            m_centred = true;
            applyOuterSize();
            applyPanelGeometry(true);
            centreOnScreen();
        }
    }
    if (m_window.isVisible() && !m_window.isMinimized())
        m_lastOuter = outerRect();
}

QRect WindowLayout::outerRectToKeep() const
{
    if (m_window.isMinimized() && m_lastOuter.isValid())
        return m_lastOuter;
    return outerRect();
}

bool WindowLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == m_window.windowHandle()) {
        // The window manager may have framed the window or changed its frame without
        // moving the client area, which gives no move event: looked at once the exposure
        // has been handled.
        QMetaObject::invokeMethod(this, &WindowLayout::followFrame, Qt::QueuedConnection);
        return false;
    }
    if (event->type() != QEvent::Wheel || m_redirecting)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &m_window)
        return false; // a drop-down list is a window of its own
    auto* wheel = static_cast<QWheelEvent*>(event);
    const int turn = wheel->angleDelta().y();
    if (turn == 0 && wheel->angleDelta().x() != 0)
        return false; // a sideways tilt is no wheel turn
    // The wheel goes to the control that holds the focus, as the game expects:
    // the transcript scrolls itself, every other control passes the turn to the window.
    // Either way the turn moves one thing and goes no further.
    if (m_window.focusWidget() == &m_transcript) {
        if (widget == &m_transcript || m_transcript.isAncestorOf(widget))
            return false;
        m_redirecting = true;
        QApplication::sendEvent(m_transcript.viewport(), event);
        m_redirecting = false;
    } else {
        Q_EMIT wheelTurned(turn);
    }
    event->accept();
    return true;
}
