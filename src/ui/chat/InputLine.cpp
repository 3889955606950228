#include "ui/chat/InputLine.h"

#include "core/chat/WordDelete.h"

#include <QElapsedTimer>
#include <QKeyEvent>

#include <algorithm>

InputLine::InputLine(QWidget* parent)
    : QLineEdit(parent)
{
    setMaxLength(32767 * 64); // no practical limit on the line
}

void InputLine::setColours(const QColor& text, const QColor& background)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, background);
    setPalette(palette);
}

qint64 InputLine::keyAge(quint64 timestamp, qint64 monotonicNow)
{
    // X11 stamps events with the server's monotonic milliseconds in 32 bits, which
    // wrap every 49 days: the two are compared modulo 2^32.
    const auto age = qint32(quint32(quint64(monotonicNow)) - quint32(timestamp));
    if (timestamp == 0 || age > 1000 || age < -1000)
        return 0;
    return std::max<qint32>(age, 0);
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
        backspace();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        QElapsedTimer now;
        now.start();
        m_submitKeyAge = keyAge(event->timestamp(), now.msecsSinceReference());
        Q_EMIT submitted();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
