#pragma once

#include <QLineEdit>

// The single-line field where the player types answers and commands. Enter
// submits it; Ctrl+A selects everything and Ctrl+Backspace deletes the last word.
class InputLine : public QLineEdit
{
    Q_OBJECT

public:
    explicit InputLine(QWidget* parent = nullptr);

    void setColours(const QColor& text, const QColor& background);
    // How many milliseconds before its handler ran the Enter of the last submit went
    // down, by the key event's own timestamp; 0 where that timestamp cannot be trusted.
    qint64 submitKeyAge() const { return m_submitKeyAge; }
    // The age of a key event with the given timestamp, read against the monotonic
    // clock's milliseconds now; 0 when the two disagree by more than a second (a
    // platform whose timestamps come from another clock, or none at all).
    static qint64 keyAge(quint64 timestamp, qint64 monotonicNow);

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    qint64 m_submitKeyAge = 0;
};
