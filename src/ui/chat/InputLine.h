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

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
