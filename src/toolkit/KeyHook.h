#pragma once

#include <QChar>
#include <QObject>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

// Gives a widget the key events of the original toolkit: a key-down handler that
// sees every key before it acts, a character handler that may replace or discard
// the typed character, and a key-up handler.
class KeyHook : public QObject
{
    Q_OBJECT

public:
    using KeyDown = std::function<void()>;
    using Character = std::function<std::optional<QChar>(QChar)>;
    using KeyUp = std::function<void()>;

    // Installs itself on the widget, which owns it.
    static KeyHook* install(QWidget* widget);

    void onKeyDown(KeyDown handler) { m_keyDown = std::move(handler); }
    void onCharacter(Character handler) { m_character = std::move(handler); }
    void onKeyUp(KeyUp handler) { m_keyUp = std::move(handler); }

    // The character a key press types, as the original toolkit delivers it; none for
    // keys that type nothing (arrows, Delete, Tab, Shift).
    static std::optional<QChar> typedCharacter(const QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyHook(QWidget* widget);

    KeyDown m_keyDown;
    Character m_character;
    KeyUp m_keyUp;
    bool m_replaying = false;
};
