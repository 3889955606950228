#include "ui/platform/GameApplication.h"

#include <QKeyEvent>

#include <utility>

namespace {

HeldKeys::Key keyOf(const QKeyEvent& event)
{
    return { event.type() == QEvent::KeyPress, event.key(), quint32(event.modifiers().toInt()), event.text(),
        event.nativeScanCode(), event.nativeVirtualKey(), event.nativeModifiers(), event.isAutoRepeat(),
        event.count() };
}

} // namespace

GameApplication::GameApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool GameApplication::notify(QObject* receiver, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (!receiver || (type != QEvent::KeyPress && type != QEvent::KeyRelease))
        return QApplication::notify(receiver, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!receiver->isWindowType()) {
        if (event == m_delivering)
            m_handedOn = true; // past the application's filters at the window
        return QApplication::notify(receiver, event);
    }
    if (!event->spontaneous()) {
        // A key event posted to a window: the copy of a held key takes its original's stamp.
        if (key->timestamp() == 0) {
            if (const auto stamp = m_heldKeys.takeStamp(keyOf(*key), quintptr(receiver)))
                key->setTimestamp(*stamp);
        }
        return QApplication::notify(receiver, event);
    }
    // A key from the window system: a window hands it on to its focused widget unless a
    // filter kept it, and a kept key's stamp waits for its copy.
    const QEvent* outer = std::exchange(m_delivering, event);
    const bool outerHandedOn = std::exchange(m_handedOn, false);
    const bool result = QApplication::notify(receiver, event);
    const bool handedOn = std::exchange(m_handedOn, outerHandedOn);
    m_delivering = outer;
    if (!handedOn)
        m_heldKeys.hold(keyOf(*key), quintptr(receiver), key->timestamp());
    return result;
}
