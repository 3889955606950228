#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <unistd.h>

// Ends the program as soon as the window's first frame has been painted and
// handed to the window system: "frame" on standard output, then an immediate exit,
// so that nothing after the first frame (the shutdown) is counted.
class FirstFrame : public QObject
{
public:
    explicit FirstFrame(QWidget& window, std::function<void()> reached = {})
        : QObject(&window)
        , m_reached(std::move(reached))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Runs once the paint in progress, the children's and the flush are done.
            QTimer::singleShot(0, [this] {
                if (m_reached)
                    m_reached();
                std::fputs("frame\n", stdout);
                std::fflush(stdout);
                _exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_reached;
    bool m_seen = false;
};
