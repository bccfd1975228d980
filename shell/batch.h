// The batch that the OK command runs over the file list.
#pragma once

#include <windows.h>

// Creates one metadata editor and runs the attribute pass over every entry of
// the list box, in list order. If the editor cannot be created, no pass runs.
// An entry that does not fit a MAX_PATH buffer is passed over.
void RunBatch(HWND list);
