#pragma once

#include <thread>

// Loads Qt's image format plugins on a thread of its own while the main thread builds
// the window. The style's first paint reads one of its images with the format left to
// guess, which makes the reader load every image plugin (and the libraries behind them)
// to ask each first; loaded here, the paint finds them ready. The loader is shared and
// guarded: a paint that comes first waits for the plugin being loaded, never loads it twice.
class ImagePluginWarmUp
{
public:
    // Starts the loading; the application object must exist.
    ImagePluginWarmUp();
    // Waits for it.
    ~ImagePluginWarmUp();

    ImagePluginWarmUp(const ImagePluginWarmUp&) = delete;
    ImagePluginWarmUp& operator=(const ImagePluginWarmUp&) = delete;

private:
    std::thread m_thread;
};
