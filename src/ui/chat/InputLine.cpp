/*
 * Key events pass through event() first, which pairs their timestamps with the clock's monotonic
 * time, and then reach keyPressEvent(), which handles select-all, word deletion and Enter itself.
 * Enter emits submitted with a moment worked out from those earlier pairs.
 */
#include "ui/chat/InputLine.h"

#include "core/chat/WordDelete.h"
#include "core/platform/Clock.h"

#include <QKeyEvent>

InputLine::InputLine(QWidget* parent)
    : QLineEdit(parent)
{
    // QLineEdit stops at 32767 characters by default; this allows 2,097,088.
    setMaxLength(32767 * 64); // no practical limit on the line
}

void InputLine::setColours(const QColor& text, const QColor& background)
{
    // Changing a copy keeps the other palette roles; both colours apply to the disabled and
    // inactive states too.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, background);
    setPalette(palette);
}

bool InputLine::event(QEvent* event)
{
    if (m_clock && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // An Enter press is not observed, so momentOf() judges it by other keys' events alone.
        if (!enter || event->type() == QEvent::KeyRelease)
            m_keyMoments.observe(key->timestamp(), m_clock->monotonicMs());
    }
    return QLineEdit::event(event);
}

void InputLine::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // The A key whatever the layout: on a Russian one it is Ф.
    if (ctrl && (event->key() == Qt::Key_A || event->key() == 0x0424)) {
        selectAll();
        event->accept();
        return;
    }
    if (ctrl && event->key() == Qt::Key_Backspace) {
        // The word deletion, then the backspace that the same keystroke types.
        const QString rest = WordDelete::apply(text());
        setText(rest);
        setCursorPosition(int(rest.size()));
        // Removes the last character of what is left, or nothing when that is empty.
        backspace();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // Without a clock the line is still submitted, with no moment. QLineEdit never sees this
        // key, so returnPressed is not emitted.
        Q_EMIT submitted(
            m_clock ? m_keyMoments.momentOf(event->timestamp(), m_clock->monotonicMs()) : std::nullopt);
        return;
    }
    QLineEdit::keyPressEvent(event);
}
