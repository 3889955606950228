#pragma once

#include <thread>

// Reads the system's font configuration (fontconfig's XML files and font caches, a
// quarter of the work before the first frame) on a thread of its own while the main
// thread builds the application object, which under X also connects to the display.
// The program's first use of fonts waits for it, so that fontconfig does not read its
// configuration a second time.
class FontConfigWarmUp
{
public:
    // Starts the reading; one at a time in a process.
    FontConfigWarmUp();
    // Waits for it if nothing has yet.
    ~FontConfigWarmUp();

    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    // Returns once no reading is under way: at once when none was started.
    static void wait();

private:
    std::thread m_thread;
};
