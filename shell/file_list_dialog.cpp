// The dialog procedure of "DLG1".
#include "file_list_dialog.h"

#include <shellapi.h>

#include "batch.h"
#include "resource.h"

LPCWSTR g_commandLineEntry = nullptr;

namespace {

void AddEntry(HWND dialog, LPCWSTR path) {
    SendMessageW(GetDlgItem(dialog, IDC_FILE_LIST), LB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(path));
}

// Appends every dropped name in the order the shell reports them. A name too
// long for a MAX_PATH buffer is left out: cut short, it could name another file.
void AddDroppedNames(HWND dialog, HDROP drop) {
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT index = 0; index < count; ++index) {
        if (DragQueryFileW(drop, index, nullptr, 0) >= MAX_PATH) continue;
        WCHAR name[MAX_PATH];
        DragQueryFileW(drop, index, name, MAX_PATH);
        AddEntry(dialog, name);
    }
    DragFinish(drop);
}

} // namespace

INT_PTR CALLBACK FileListDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        DragAcceptFiles(dialog, TRUE);
        if (g_commandLineEntry) AddEntry(dialog, g_commandLineEntry);
        return TRUE;
    case WM_DROPFILES:
        AddDroppedNames(dialog, reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            RunBatch(GetDlgItem(dialog, IDC_FILE_LIST));
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return FALSE;
        }
        return FALSE;
    }
    return FALSE;
}
