#pragma once

#include <QStringView>

#include <thread>

// Once the application object exists, prepares on threads of their own what the window's
// first frame needs while the main thread builds the window:
// - the window's font registered and the font database filled (Qt's font database is
//   shared and locked: the window's first use of a font waits for it, never fills it twice);
// - Qt's image format plugins loaded: the style's first paint reads one of its images with
//   the format left to guess, which makes the reader load every image plugin (and the
//   libraries behind them) to ask each first; loaded here, the paint finds them ready;
// - on a desktop platform, the connection to the session bus: the accessibility bridge
//   that the window's first accessible name brings up opens it and waits for it (under X
//   without a bus, D-Bus even starts one through dbus-launch first); begun here, it is
//   made while the main thread builds the controls, and the bridge finds it made or waits
//   only for the rest.
class ToolkitWarmUp
{
public:
    // Starts the work; the application object must exist. The platform is the one the
    // application runs on.
    ToolkitWarmUp();
    explicit ToolkitWarmUp(QStringView platform);
    // Waits for it.
    ~ToolkitWarmUp();

    ToolkitWarmUp(const ToolkitWarmUp&) = delete;
    ToolkitWarmUp& operator=(const ToolkitWarmUp&) = delete;

    // Whether Qt's accessibility on this platform talks to the desktop over the session bus
    // (the AT-SPI bridge of X and Wayland); offscreen and the like never open it.
    static bool platformUsesSessionBus(QStringView platform);

private:
    std::thread m_thread;
    std::thread m_sessionBus;
};
