#pragma once

// The end of a process that may have loaded the sound stack, once everything of the
// program's own (the window, its save, the application object) is gone.
//
// Qt Multimedia's PulseAudio engine is a static object of its library; its destructor
// disconnects from the sound server without locking the mainloop that its thread still
// runs, and now and then that thread aborts the process in the middle of the exit
// (libpulse: "Assertion 'm->io_events_please_scan == 0' failed"). So once the stack has
// been loaded, the process ends here, without the libraries' destructors: the sound
// server sees the connection close as it does for any ended client.
class SoundStackExit
{
public:
    // Returns the exit code when the sound stack was never loaded; ends the process with
    // it otherwise, after flushing the standard streams.
    static int finish(int exitCode);
};
