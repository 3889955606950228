#include "ui/window/WindowLayout.h"

#include "ui/chat/InputLine.h"
#include "ui/chat/Transcript.h"
#include "ui/window/SettingsPanel.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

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
    qApp->installEventFilter(this);
}

QSize WindowLayout::frameExtra() const
{
    // Without a window manager there is no frame and both rectangles agree.
    const QRect frame = m_window.frameGeometry();
    const QRect client = m_window.geometry();
    return { std::max(0, frame.width() - client.width()), std::max(0, frame.height() - client.height()) };
}

int WindowLayout::windowWidth() const
{
    return m_window.width() + frameExtra().width();
}

void WindowLayout::applyMinimumSize()
{
    const QSize extra = frameExtra();
    m_window.setMinimumSize(MinimumWidth - extra.width(), MinimumHeight - extra.height());
}

void WindowLayout::centreOnScreen()
{
    const QScreen* screen = m_window.screen() ? m_window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize extra = frameExtra();
    const int outerWidth = m_window.width() + extra.width();
    const int outerHeight = m_window.height() + extra.height();
    m_window.move(area.left() + std::max(0, (area.width() - outerWidth) / 2),
        area.top() + std::max(0, (area.height() - outerHeight) / 2));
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
    placePanelAndToggle();
}

void WindowLayout::placePanelAndToggle()
{
    const int panelLeft = windowWidth() - PanelWidth - 22;
    m_panel.move(panelLeft, m_panel.y());
    if (m_panel.isVisibleTo(&m_window)) {
        m_toggle.move(panelLeft - 12, m_toggle.y());
    } else {
        // Hidden panel: the toggle stays in view at the window's right edge.
        m_toggle.move(windowWidth() - 30, m_toggle.y());
    }
    m_toggle.resize(m_toggle.width(), m_panel.height());
    m_transcript.viewport()->update();
}

void WindowLayout::togglePanel()
{
    if (m_panel.isVisibleTo(&m_window)) {
        m_panel.hide();
        m_transcript.resize(windowWidth() - 44, m_transcript.height());
        m_inputLine.resize(windowWidth() - 44, m_inputLine.height());
        m_transcript.viewport()->update();
        m_toggle.move(windowWidth() - 30, m_toggle.y());
        m_toggle.setText(QStringLiteral("<"));
        m_toggle.setToolTip(QStringLiteral("Развернуть панель настроек"));
        m_toggle.setAccessibleName(QStringLiteral("Развернуть панель настроек"));
    } else {
        m_panel.show();
        m_toggle.move(m_panel.x() - 12, m_toggle.y());
        m_transcript.resize(m_toggle.x() - 14, m_transcript.height());
        m_inputLine.resize(m_toggle.x() - 14, m_inputLine.height());
        m_toggle.setText(QStringLiteral(">"));
        m_toggle.setToolTip(QStringLiteral("Скрыть панель настроек"));
        m_toggle.setAccessibleName(QStringLiteral("Скрыть панель настроек"));
        m_transcript.viewport()->update();
    }
    makeInputActive();
    followEnd();
}

void WindowLayout::applyPanelState()
{
    if (m_panel.isVisibleTo(&m_window)) {
        m_toggle.move(m_panel.x() - 12, m_toggle.y());
        m_transcript.resize(m_toggle.x() - 14, m_transcript.height());
        m_inputLine.resize(m_toggle.x() - 14, m_inputLine.height());
    } else {
        m_transcript.resize(windowWidth() - 44, m_transcript.height());
        m_inputLine.resize(windowWidth() - 44, m_inputLine.height());
        m_toggle.move(windowWidth() - 30, m_toggle.y());
    }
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

bool WindowLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &m_window)
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const int turn = wheel->angleDelta().y();
    if (turn == 0 && wheel->angleDelta().x() != 0)
        return false; // a sideways tilt is no wheel turn
    // The wheel goes to the control that holds the focus, as the game expects:
    // the transcript scrolls itself, every other control passes the turn to the window.
    if (m_window.focusWidget() == &m_transcript) {
        if (watched == m_transcript.viewport())
            return false;
        QApplication::sendEvent(m_transcript.viewport(), event);
        return true;
    }
    scrollByWheel(turn);
    return true;
}
