#pragma once

#include <QObject>

class QWidget;

// Qt's raster painter hands a fill of many lines (a background, the gradient of a long
// scroll bar) to the threads of Qt's global thread pool in parts and waits for them. At the
// window's first paint none of those threads exists yet: starting a dozen of them costs more
// than the fills themselves. From the window's first show until its first frame has been
// painted, the pool keeps to one thread; then it has its own count again.
class FirstPaintFills : public QObject
{
    Q_OBJECT

public:
    explicit FirstPaintFills(QWidget& window);
    ~FirstPaintFills() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restore();

    int m_previous;
    bool m_painting = false;
    bool m_restored = false;
};
