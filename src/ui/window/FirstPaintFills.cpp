/*
 * Holds Qt's global thread pool at one thread from construction until the window's first paint has
 * been dealt with, then restores the count and deletes itself.
 */
#include "ui/window/FirstPaintFills.h"

#include <QEvent>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <utility>

FirstPaintFills::FirstPaintFills(QWidget& window)
    : QObject(&window)
    , m_previous(QThreadPool::globalInstance()->maxThreadCount())
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    window.installEventFilter(this);
}

FirstPaintFills::~FirstPaintFills()
{
    restore();
}

bool FirstPaintFills::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && !std::exchange(m_painting, true)) {
        // Runs once the paint in progress, the children's and the flush are done.
        QTimer::singleShot(0, this, [this] {
            restore();
            deleteLater();
        });
    }
    return QObject::eventFilter(watched, event);
}

void FirstPaintFills::restore()
{
    // Both the timer and the destructor come here, so the flag keeps the count from being set
    // twice.
    if (!std::exchange(m_restored, true))
        QThreadPool::globalInstance()->setMaxThreadCount(m_previous);
}
