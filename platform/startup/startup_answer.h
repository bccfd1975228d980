// What the Linux start-up answers itself instead of starting the program:
// `tarnwick --help` and `tarnwick --version`, each the only argument. Any
// other command line, "-h" or "--help FILE" included, goes to wWinMain as
// its tail, as on Windows.
#pragma once

#include <string>

enum class StartupAnswer { None, Help, Version };

StartupAnswer StartupAnswerFor(int count, const char* const* arguments);

// The text that answers it, for standard output; empty for None.
std::string StartupAnswerText(StartupAnswer answer);
