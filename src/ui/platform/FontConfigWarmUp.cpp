#include "ui/platform/FontConfigWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace {

std::mutex runningMutex;
std::thread* running = nullptr;

} // namespace

FontConfigWarmUp::FontConfigWarmUp()
{
    const std::lock_guard lock(runningMutex);
    if (running)
        return;
    // FcInit makes the configuration it loads the current one, which Qt's font
    // database then uses; fontconfig is safe to call from several threads.
    m_thread = std::thread([] { FcInit(); });
    running = &m_thread;
}

FontConfigWarmUp::~FontConfigWarmUp()
{
    wait();
}

void FontConfigWarmUp::wait()
{
    const std::lock_guard lock(runningMutex);
    if (!running)
        return;
    running->join();
    running = nullptr;
}
