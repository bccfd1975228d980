// Running the real dialog ("DLG1" with the program's dialog procedure) inside
// a test: the test's action runs inside the modal loop once the window shows.
#pragma once

#include <windows.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "dialog_window.h"
#include "file_list_dialog.h"
#include "resource.h"

// The dialog's result when the test's action left it open.
inline constexpr INT_PTR kLeftOpen = 99;

inline DialogWindow* OpenDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<DialogWindow*>(widget); dialog && !dialog->Ended())
            return dialog;
    return nullptr;
}

// Runs the dialog with `entry` as the command-line entry (null for none).
inline INT_PTR RunDialog(LPCWSTR entry, const std::function<void(DialogWindow*)>& action) {
    g_commandLineEntry = entry;
    QTimer::singleShot(0, [&] {
        DialogWindow* dialog = OpenDialog();
        if (!dialog) return;
        action(dialog);
        if (!dialog->Ended()) EndDialog(HandleOf(dialog), kLeftOpen);
    });
    const INT_PTR result = DialogBoxParamW(nullptr, TEXT("DLG1"), nullptr, FileListDialogProc, 0);
    g_commandLineEntry = nullptr;
    return result;
}

inline HWND List(DialogWindow* dialog) { return GetDlgItem(HandleOf(dialog), IDC_FILE_LIST); }

inline void AddEntry(DialogWindow* dialog, const std::u16string& text) {
    SendMessageW(List(dialog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

inline std::vector<std::u16string> Entries(DialogWindow* dialog) {
    const HWND list = List(dialog);
    std::vector<std::u16string> entries;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::u16string text(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)), u'\0');
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        entries.push_back(text);
    }
    return entries;
}
