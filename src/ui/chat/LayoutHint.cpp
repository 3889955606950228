/*
 * Shows a small tooltip label above a text field when the typed text yields a hint against the
 * commands or the open question's word. Each text change and each focus gain runs refresh(), which
 * works the hint out afresh. One event filter watches both the field and its window, so that the
 * label hides and moves with them.
 */
#include "ui/chat/LayoutHint.h"

#include "core/game/GameController.h"
#include "core/game/GameSession.h"
#include "core/text/KeyboardLayout.h"

#include <QEvent>
#include <QLineEdit>

LayoutHint::LayoutHint(QLineEdit& input, const GameSession& session)
    : QLabel(&input, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_input(input)
    , m_session(session)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setMargin(3);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    connect(&input, &QLineEdit::textChanged, this, &LayoutHint::refresh);
    input.installEventFilter(this);
    input.window()->installEventFilter(this);
}

void LayoutHint::refresh()
{
    // The commands, the line that lists them, and the open word.
    QStringList targets = GameController::commands();
    targets.append(QStringLiteral("?"));
    if (m_session.hasOpenQuestion())
        targets.prepend(m_session.currentWord);
    std::optional<KeyboardLayout::Hint> hint;
    if (m_input.hasFocus() && m_input.isVisible()) {
        hint = KeyboardLayout::hint(m_input.text(), targets);
        // The letter check is only a fallback, and needs an open word to compare with.
        if (!hint && m_session.hasOpenQuestion())
            hint = KeyboardLayout::letterYoHint(m_input.text(), m_session.currentWord);
    }
    if (!hint) {
        hide();
        return;
    }
    // Read before show(), so that appeared() is emitted only when a hidden label comes up, not
    // when a visible one changes its text.
    const bool appearing = !isVisible();
    setText(hint->message());
    // Sized before place(), which reads the height: at 20 pixels the top goes to y = -22, leaving
    // a gap of two.
    adjustSize();
    place();
    show();
    if (appearing)
        Q_EMIT appeared(text());
}

void LayoutHint::place()
{
    // Just above the input line, at its left edge.
    move(m_input.mapToGlobal(QPoint(0, -height() - 2)));
}

bool LayoutHint::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusOut:
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        // The window's own FocusOut is ignored; its Hide and WindowDeactivate still hide the
        // label.
        if (watched == &m_input || event->type() != QEvent::FocusOut)
            hide();
        break;
    case QEvent::FocusIn:
        if (watched == &m_input)
            refresh();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (isVisible())
            place();
        break;
    default:
        break;
    }
    return QLabel::eventFilter(watched, event);
}
