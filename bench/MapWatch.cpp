/*
 * Opens one X connection, subscribes it to changes among the root window's children, and reuses it
 * for each timed run. A run drains old events, starts the program and reads events until a map
 * qualifies or 20 seconds pass. Callers check isConnected() first, because timeToMap() uses the
 * connection unchecked.
 */
#include "MapWatch.h"

#include <QElapsedTimer>
#include <QProcess>

#include <xcb/xcb.h>

#include <cstdlib>
#include <poll.h>

MapWatch::MapWatch(const QString& display)
{
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns an object even on failure, and it still has to be released.
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
    // Requests are buffered; unflushed, the subscription might not reach the server before a
    // program maps its window.
    xcb_flush(connection);
}

MapWatch::~MapWatch()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

double MapWatch::timeToMap(const QString& program, const QProcessEnvironment& environment)
{
    // What an earlier program left is read away first.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(m_connection))
        std::free(stale);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    double mapped = -1;
    pollfd watched { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
    while (mapped < 0 && timer.elapsed() < 20000) {
        xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
        if (!event) {
            // Sleeps only once xcb's own queue is empty, at most 100 ms, so the deadline is
            // rechecked.
            poll(&watched, 1, 100);
            continue;
        }
        // The top bit marks events sent by a client: 0x93 masks to 19, MapNotify.
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            // A menu or tooltip is not the program's window.
            if (map->event == m_root && !map->override_redirect)
                mapped = double(timer.nsecsElapsed()) / 1e6;
        }
        std::free(event);
    }
    process.kill();
    process.waitForFinished(5000);
    return mapped;
}
