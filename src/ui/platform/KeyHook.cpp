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
    widget->installEventFilter(hook);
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

bool KeyHook::eventFilter(QObject* watched, QEvent* event)
{
    if (m_replaying)
        return false;
    if (event->type() == QEvent::KeyRelease) {
        Q_EMIT keyUp();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;

    auto* keyEvent = static_cast<QKeyEvent*>(event);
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
