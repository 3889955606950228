#pragma once

#include <thread>

// Once the application object exists, prepares on a thread of its own what the window's
// first frame needs while the main thread builds the window:
// - the window's font registered and the font database filled (Qt's font database is
//   shared and locked: the window's first use of a font waits for it, never fills it twice);
// - Qt's image format plugins loaded: the style's first paint reads one of its images with
//   the format left to guess, which makes the reader load every image plugin (and the
//   libraries behind them) to ask each first; loaded here, the paint finds them ready.
// Meanwhile the main thread brings up the accessibility bridge, the other wait of the start.
class ToolkitWarmUp
{
public:
    // Starts the work; the application object must exist.
    ToolkitWarmUp();
    // Waits for it.
    ~ToolkitWarmUp();

    ToolkitWarmUp(const ToolkitWarmUp&) = delete;
    ToolkitWarmUp& operator=(const ToolkitWarmUp&) = delete;

private:
    std::thread m_thread;
};
