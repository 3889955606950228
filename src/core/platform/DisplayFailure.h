#pragma once

#include <QString>

// A GUI that can reach no display. Without one, Qt's platform plugin cannot start: Qt then
// prints its English diagnostics and aborts the process, core dump and all. Installed before
// the application object is made, this turns that end into one Russian line on standard error
// and the exit status 1; every other message goes on to the handler that was there before.
class DisplayFailure
{
public:
    static constexpr int ExitCode = 1;

    // program: the program as it was started (argv[0]), whose name begins the line.
    static void install(const char* program);

    // The line the player reads: whether a display was named at all, or named but not reached.
    static QString message(const QString& program, bool displayNamed);
};
