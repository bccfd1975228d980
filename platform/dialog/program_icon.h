// The program's icon for its windows, as the executable's icon is on Windows.
#pragma once

#include <QIcon>

// One image per size the build rendered (resources/icon), the PNGs embedded
// in the program.
QIcon ProgramIcon();
