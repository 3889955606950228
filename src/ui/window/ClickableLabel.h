#pragma once

#include <QLabel>

// A label that is its own colour sample and reacts to a click.
class ClickableLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

    QColor textColour() const { return palette().color(QPalette::WindowText); }
    QColor backColour() const { return palette().color(QPalette::Window); }
    void setTextColour(const QColor& colour);
    void setBackColour(const QColor& colour);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
