#pragma once

#include "core/game/KeyMoments.h"

#include <QLineEdit>

#include <optional>

class Clock;

// The single-line field where the player types answers and commands. Enter
// submits it; Ctrl+A selects everything and Ctrl+Backspace deletes the last word.
class InputLine : public QLineEdit
{
    Q_OBJECT

public:
    explicit InputLine(QWidget* parent = nullptr);

    void setColours(const QColor& text, const QColor& background);
    // The game's clock, on which the keys' moments are given.
    void setClock(const Clock* clock) { m_clock = clock; }

Q_SIGNALS:
    // Enter: enterMoment is when the key went down, on the game's clock, by the key
    // event's own stamp as the keys have taught it; none where the key had no stamp or
    // the field no clock.
    void submitted(std::optional<qint64> enterMoment);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const Clock* m_clock = nullptr;
    // Every key the field is given teaches how the stamps' clock stands to the game's.
    KeyMoments m_keyMoments;
};
