// The platform's dialog functions, on Qt: DialogBoxParamW, EndDialog,
// GetDlgItem, SendMessageW (to a list box) and DragAcceptFiles.
#include <windows.h>
#include <shellapi.h>

#include <QApplication>
#include <QListWidget>

#include <memory>

#include "controls.h"
#include "dialog_template.h"
#include "dialog_window.h"
#include "program_icon.h"
#include "display_check.h"
#include "embedded_resources.h"
#include "resource_file.h"

namespace {

ResourceName TemplateName(LPCWSTR name) {
    const auto value = reinterpret_cast<UINT_PTR>(name);
    if (value <= 0xFFFF) return OrdinalName(static_cast<WORD>(value));
    std::u16string text;
    for (; *name; ++name) text += *name;
    return TextName(std::move(text));
}

// The program's own resources, as the platform finds them in its executable.
bool LoadDialogTemplate(LPCWSTR name, DialogTemplate* parsed) {
    ResourceData found;
    return FindResourceData(kEmbeddedResources, kEmbeddedResourcesSize,
                            OrdinalName(kResourceTypeDialog), TemplateName(name),
                            kLanguageEnglishUs, &found) &&
           ParseDialogTemplate(found.data, found.size, parsed);
}

// The Qt application, made here when the program has none of its own, on the
// platform named (-platform) or on Qt's own choice. It carries the program's
// icon and the name of its desktop entry, by which a Wayland compositor finds
// the entry's icon and name for the window.
std::unique_ptr<QApplication> MakeApplication(const char* platform) {
    static int argc;
    static char name[] = "tarnwick";
    static char option[] = "-platform";
    static char* argv[4];
    argc = 0;
    argv[argc++] = name;
    if (platform) {
        argv[argc++] = option;
        argv[argc++] = const_cast<char*>(platform);
    }
    argv[argc] = nullptr;
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwick"));
    auto application = std::make_unique<QApplication>(argc, argv);
    QApplication::setWindowIcon(ProgramIcon());
    return application;
}

} // namespace

INT_PTR WINAPI DialogBoxParamW(HINSTANCE, LPCWSTR templateName, HWND, DLGPROC dialogProc,
                               LPARAM initParam) {
    DialogTemplate parsed;
    if (!dialogProc || !LoadDialogTemplate(templateName, &parsed)) return -1;
    std::unique_ptr<QApplication> application;
    if (!QCoreApplication::instance()) {
        const DisplayChoice display = CheckDisplay();
        // As the platform's fails when it cannot make the window: -1, and no dialog.
        if (!display.atHand) {
            CloseDisplayProbes();
            return -1;
        }
        application = MakeApplication(display.platform);
        CloseDisplayProbes();
    }
    INT_PTR result;
    {
        DialogWindow dialog(parsed, dialogProc, initParam);
        result = dialog.Run();
    }
    return result;
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    DialogWindow* window = DialogWindow::FromHandle(dialog);
    if (!window) return FALSE;
    window->End(result);
    return TRUE;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    const DialogWindow* window = DialogWindow::FromHandle(dialog);
    return window ? HandleOf(window->Control(id)) : nullptr;
}

LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window || !DialogWindow::Owning(window)) return 0;
    auto* list = dynamic_cast<QListWidget*>(reinterpret_cast<QWidget*>(window));
    return list ? ListBoxMessage(list, message, wParam, lParam) : 0;
}

void WINAPI DragAcceptFiles(HWND window, BOOL accept) {
    if (DialogWindow* dialog = DialogWindow::FromHandle(window)) dialog->setAcceptDrops(accept);
}
