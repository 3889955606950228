#include "ui/platform/KeyHook.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

KeyHook::KeyHook(QWidget* widget)
    : QObject(widget)
{
}

KeyHook* KeyHook::install(QWidget* widget)
{
    auto* hook = new KeyHook(widget);
    // The press is the widget's own; its release may come where the press moved the focus,
    // within the same window: every widget of the window is watched for it, nothing beyond.
    QWidget* window = widget->window();
    window->installEventFilter(hook);
    for (QWidget* other : window->findChildren<QWidget*>())
        other->installEventFilter(hook);
    return hook;
}

std::optional<QChar> KeyHook::typedCharacter(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return std::nullopt;
    default:
        break;
    }
    const QString text = event->text();
    if (text.isEmpty())
        return std::nullopt;
    return text.front();
}

static int keyForCharacter(QChar c)
{
    if (c == u'\b')
        return Qt::Key_Backspace;
    if (c == u'\r')
        return Qt::Key_Return;
    if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
        return QChar(c).toUpper().unicode();
    return Qt::Key_unknown;
}

quint32 KeyHook::keyIdentity(const QKeyEvent* event)
{
    // The scan code is the key itself; without one (synthetic events) the key code serves.
    return event->nativeScanCode() != 0 ? event->nativeScanCode() | 0x80000000u : quint32(event->key());
}

bool KeyHook::releaseOfPressedKey(QObject* watched, const QKeyEvent* event)
{
    if (event->isAutoRepeat() || m_pressed.isEmpty())
        return false;
    // A release counts where the window is the widget's: the focus may have moved within it.
    auto* receiver = qobject_cast<QWidget*>(watched);
    auto* widget = qobject_cast<QWidget*>(parent());
    if (!receiver || !widget || receiver->window() != widget->window())
        return false;
    return m_pressed.removeOne(keyIdentity(event));
}

bool KeyHook::eventFilter(QObject* watched, QEvent* event)
{
    if (m_replaying)
        return false;
    if (event->type() == QEvent::KeyRelease) {
        if (releaseOfPressedKey(watched, static_cast<QKeyEvent*>(event)))
            Q_EMIT keyUp();
        return false;
    }
    if (event->type() != QEvent::KeyPress || watched != parent())
        return false;

    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (keyEvent->key() == Qt::Key_Tab || keyEvent->key() == Qt::Key_Backtab) {
        // Tab moves on to the next control: its release, and that of a Shift held with it,
        // belong to where the player went.
        m_pressed.clear();
    } else if (!keyEvent->isAutoRepeat() && !m_pressed.contains(keyIdentity(keyEvent))) {
        m_pressed.append(keyIdentity(keyEvent));
    }
    QPointer<QObject> alive(watched);
    Q_EMIT keyDown();
    if (!alive)
        return true;

    const auto typed = typedCharacter(keyEvent);
    if (!typed || !m_character)
        return false;
    const auto replacement = m_character(*typed);
    if (!replacement)
        return true; // discarded: the key does nothing
    if (*replacement == *typed)
        return false;

    // Deliver the replacement as if it had been typed.
    QKeyEvent replayed(
        QEvent::KeyPress, keyForCharacter(*replacement), Qt::NoModifier, QString(*replacement));
    m_replaying = true;
    QCoreApplication::sendEvent(watched, &replayed);
    m_replaying = false;
    return true;
}
