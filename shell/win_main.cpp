// The program's entry function: the command-line entry, then the dialog.
#include <windows.h>

#include "command_line_entry.h"
#include "file_list_dialog.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    WCHAR quoted[MAX_PATH]; // holds the entry when the command line quotes it
    g_commandLineEntry = DeriveCommandLineEntry(commandLine, quoted);
    DialogBoxParamW(instance, TEXT("DLG1"), nullptr, FileListDialogProc, 0);
    return 0;
}
