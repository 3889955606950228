#pragma once

#include <QIcon>

// The program's icon, the same drawing as the desktop entry's, built into the program.
class ProgramIcon
{
public:
    static QIcon icon();
};
