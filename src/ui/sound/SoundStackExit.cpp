#include "ui/sound/SoundStackExit.h"

#include "ui/sound/LazySoundPlayer.h"

#include <cstdio>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int SoundStackExit::finish(int exitCode)
{
    if (!LazySoundPlayer::stackLoaded())
        return exitCode;
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // The leak check a sanitizer build runs at exit, which _exit() would skip; a leak
    // ends the process with the sanitizer's own exit code for it.
    constexpr int leakSanitizerExitCode = 23;
    if (__lsan_do_recoverable_leak_check() != 0)
        _exit(leakSanitizerExitCode);
#endif
    _exit(exitCode);
}
