#pragma once

#include <QString>

// Why the system refused a file operation, as a Russian sentence: the game's messages are
// Russian whatever language the session's C library speaks.
class SystemReason
{
public:
    // The reason for an errno value, ending in a full stop.
    static QString of(int error);
};
