// A modal dialog built from a template, on a Qt window. It turns what happens
// to the window into the platform's messages to the dialog procedure:
// - WM_INITDIALOG before the window shows;
// - WM_COMMAND (id, BN_CLICKED) with the button when a push button is clicked;
// - WM_COMMAND (IDOK or the default button's id) on Enter, and
//   WM_COMMAND (IDCANCEL) on Escape and on the window's close request;
// - WM_DROPFILES with a drop handle when local files are dropped, once the
//   procedure has called DragAcceptFiles.
#pragma once

#include <QWidget>

#include <utility>
#include <vector>

#include <windows.h>

#include "dialog_template.h"

class QEventLoop;

class DialogWindow : public QWidget {
public:
    DialogWindow(const DialogTemplate& dialogTemplate, DLGPROC procedure, LPARAM initParam);
    ~DialogWindow() override;

    // Runs the modal loop until EndDialog; returns its result.
    INT_PTR Run();
    void End(INT_PTR result);
    bool Ended() const { return ended_; }

    INT_PTR Send(UINT message, WPARAM wParam, LPARAM lParam);
    QWidget* Control(int id) const;
    bool Owns(const QWidget* control) const;

    // The live dialog that a handle names, or null.
    static DialogWindow* FromHandle(HWND window);
    static DialogWindow* Owning(HWND control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool HandleDialogKey(QKeyEvent* event);
    void Command(int id, QWidget* control);
    void Place(const DialogTemplate& dialogTemplate);

    DLGPROC procedure_;
    LPARAM initParam_;
    std::vector<std::pair<int, QWidget*>> controls_;
    int defaultId_ = IDOK;
    bool ended_ = false;
    INT_PTR result_ = 0;
    QEventLoop* loop_ = nullptr;
};

inline HWND HandleOf(QWidget* widget) { return reinterpret_cast<HWND>(widget); }
