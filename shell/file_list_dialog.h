// The file-list dialog "DLG1": its procedure and the entry it lists first.
#pragma once

#include <windows.h>

// The command-line entry, or null. Set by wWinMain before the dialog runs;
// read once, when the dialog opens.
extern LPCWSTR g_commandLineEntry;

// Lists the command-line entry and every dropped name; OK runs the batch and
// ends the dialog with 1, Cancel (Escape) ends it with 0.
INT_PTR CALLBACK FileListDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
