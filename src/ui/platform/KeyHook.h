#pragma once

#include <QChar>
#include <QObject>

#include <QList>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

// Gives a widget the key events the game's rules are written for: a key-down signal
// before any key acts, a character filter that may replace or discard the typed
// character, and a key-up signal. The key-up belongs to the widget the key was pressed
// in: when the press moved the focus elsewhere in the window, the release is still its.
class KeyHook : public QObject
{
    Q_OBJECT

public:
    // The character to type instead, or nothing to discard the key.
    using CharacterFilter = std::function<std::optional<QChar>(QChar)>;

    // Installs itself on the widget, which owns it, and on the other widgets of its window
    // (made by then), where the release of a key pressed in the widget may arrive.
    static KeyHook* install(QWidget* widget);

    void setCharacterFilter(CharacterFilter filter) { m_character = std::move(filter); }

    // The character a key press types, as a character event delivers it; none for
    // keys that type nothing (arrows, Delete, Tab, Shift).
    static std::optional<QChar> typedCharacter(const QKeyEvent* event);

Q_SIGNALS:
    void keyDown();
    void keyUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyHook(QWidget* widget);

    // A key as its press and its release both name it, whatever the modifiers did between.
    static quint32 keyIdentity(const QKeyEvent* event);
    bool releaseOfPressedKey(QObject* watched, const QKeyEvent* event);

    CharacterFilter m_character;
    bool m_replaying = false;
    // Keys pressed in the widget and not yet released.
    QList<quint32> m_pressed;
};
