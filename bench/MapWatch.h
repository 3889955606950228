#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct xcb_connection_t;

// Times a program from its start to the map of its first top-level window, as the X
// server reports it (MapNotify on the root window), then kills it: nothing after the
// map is counted, and a program killed there writes no settings.
class MapWatch
{
public:
    explicit MapWatch(const QString& display);
    ~MapWatch();
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    // Milliseconds from the start to the map, or -1 when no window was mapped in time.
    double timeToMap(const QString& program, const QProcessEnvironment& environment);

private:
    xcb_connection_t* m_connection = nullptr;
    unsigned m_root = 0;
};
