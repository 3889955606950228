#pragma once

#include <QLabel>

// A label that is its own colour sample and acts as a button: a click, or Space or
// Enter while it holds the focus, emits clicked().
class ClickableLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

    QColor textColour() const { return palette().color(QPalette::WindowText); }
    QColor backColour() const { return palette().color(QPalette::Window); }
    void setTextColour(const QColor& colour);
    void setBackColour(const QColor& colour);
    // As a click does; assistive technology presses it this way.
    void click();

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
