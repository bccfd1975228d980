// The whole run of tarnwick-fold, shared by every platform's entry point.
#pragma once

#include <vector>

#include "system.h"

// Takes the arguments after the program's name; returns the exit status:
// 0 done, 1 a file was not processed or a save failed, 2 bad usage.
int RunFoldTool(const std::vector<Argument>& arguments);
