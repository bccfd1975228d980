// The command line's one optional path, the first entry of the file list.
#pragma once

#include <windows.h>

// Turns the command-line tail (the command line without the program's name and
// the blanks after it) into the command-line entry, or null for none.
// - An empty tail gives no entry.
// - A tail that begins with a quotation mark gives the text after that mark,
//   copied into `copy`, without its last unit, whatever that unit is. If that
//   text has MAX_PATH units or more it does not fit, and there is no entry.
// - Any other tail is the entry itself, unchanged, if it has at most
//   MAX_PATH - 1 units; a longer one gives no entry.
// A path cut to fit could name some other file, so a path too long is dropped,
// never cut.
LPCWSTR DeriveCommandLineEntry(LPCWSTR tail, WCHAR (&copy)[MAX_PATH]);
