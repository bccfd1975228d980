// The modal dialog window on Qt, and the messages it sends its procedure.
#include "dialog_window.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include "controls.h"
#include "dialog_units.h"
#include "drop_files.h"
#include "qt_text.h"
#include "window_styles.h"

namespace {

// Every dialog between its constructor and destructor. Handles from callers are only compared with
// these entries, so an unknown or stale handle is turned down without being dereferenced.
std::vector<DialogWindow*> g_liveDialogs;

// A drop of files is a copy (or a link) as far as the source knows; never a
// move, which would have the source delete what it dropped.
bool ChooseDropAction(QDropEvent* event) {
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else if (event->possibleActions() & Qt::LinkAction)
        event->setDropAction(Qt::LinkAction);
    else
        return false;
    return true;
}

} // namespace

DialogWindow::DialogWindow(const DialogTemplate& dialogTemplate, DLGPROC procedure,
                           LPARAM initParam)
    : QWidget(nullptr), procedure_(procedure), initParam_(initParam) {
    g_liveDialogs.push_back(this);

    // CustomizeWindowHint turns off Qt's default decorations, so the title bar and close button
    // appear only if the styles below ask for them.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so both must be set; a plain bit test
    // would give a bordered window a title.
    if ((dialogTemplate.style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
    if (dialogTemplate.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setWindowTitle(UnitsToQString(dialogTemplate.title));

    const QFont font = DialogFont(dialogTemplate.typeface, dialogTemplate.pointSize);
    setFont(font);
    const BaseUnits units = DialogBaseUnits(font);
    setFixedSize(HorizontalPixels(dialogTemplate.cx, units),
                 VerticalPixels(dialogTemplate.cy, units));

    for (const DialogItemTemplate& item : dialogTemplate.items) {
        QWidget* control = CreateControl(this, item, units);
        // Key presses reach the focused control first; the filter lets the dialog take Enter and
        // Escape before the control does.
        control->installEventFilter(this);
        controls_.emplace_back(item.id, control);
        if (auto* button = dynamic_cast<QPushButton*>(control)) {
            const int id = item.id;
            // If several buttons are marked as default, the last one in template order is the one
            // Enter sends.
            if (button->isDefault()) defaultId_ = id;
            QObject::connect(button, &QPushButton::clicked, this,
                             [this, id, button] { Command(id, button); });
        }
    }
    // Placing comes after setFixedSize because centring and clamping use the window's width and
    // height.
    Place(dialogTemplate);
}

DialogWindow::~DialogWindow() {
    g_liveDialogs.erase(std::remove(g_liveDialogs.begin(), g_liveDialogs.end(), this),
                        g_liveDialogs.end());
}

// The template's position in dialog units from the top-left corner of the
// screen's work area, or the middle of it with DS_CENTER; kept on the screen.
void DialogWindow::Place(const DialogTemplate& dialogTemplate) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const BaseUnits units = DialogBaseUnits(font());
    QPoint position = area.topLeft() + QPoint(HorizontalPixels(dialogTemplate.x, units),
                                              VerticalPixels(dialogTemplate.y, units));
    if (dialogTemplate.style & DS_CENTER)
        position = area.center() - QPoint(width() / 2, height() / 2);
    // The upper limit is applied first and the lower one last, so a dialog larger than the work
    // area keeps its top-left corner on the screen. With an area from 0 to 1919 and a width of
    // 2000, the limit is -81 and the result 0.
    position.setX(std::max(area.left(), std::min(position.x(), area.right() - width())));
    position.setY(std::max(area.top(), std::min(position.y(), area.bottom() - height())));
    move(position);
}

INT_PTR DialogWindow::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return procedure_(HandleOf(this), message, wParam, lParam);
}

// Sends WM_INITDIALOG while the window is still hidden, then shows it and blocks in a nested event
// loop until End quits that loop. The return value is the one End stored.
INT_PTR DialogWindow::Run() {
    // The focus goes to the first control that is a tab stop, unless the
    // procedure answers FALSE (it has set the focus itself).
    QWidget* first = nullptr;
    for (const auto& [id, control] : controls_)
        if (control->focusPolicy() == Qt::StrongFocus && control->isEnabled()) {
            first = control;
            break;
        }
    const INT_PTR focus =
        Send(WM_INITDIALOG, reinterpret_cast<WPARAM>(HandleOf(first)), initParam_);
    // The procedure may end the dialog while handling WM_INITDIALOG. No loop exists yet for End to
    // quit, so starting one now would never return; the window is not shown at all.
    if (ended_) return result_;
    if (focus && first) first->setFocus(Qt::OtherFocusReason);

    QEventLoop loop;
    // The pointer refers to a local object, so it is set only while the loop runs and cleared
    // before Run returns.
    loop_ = &loop;
    show();
    raise();
    activateWindow();
    loop.exec();
    loop_ = nullptr;
    return result_;
}

// Records the result, hides the window and asks the loop to quit, but destroys nothing: the
// procedure is usually still running when it calls this, and Run returns only after that call has
// unwound. From here on ended_ holds back further commands and drops.
void DialogWindow::End(INT_PTR result) {
    result_ = result;
    ended_ = true;
    hide();
    if (loop_) loop_->quit();
}

// With duplicate ids the first control in template order is found; an unknown id gives null.
QWidget* DialogWindow::Control(int id) const {
    for (const auto& [controlId, control] : controls_)
        if (controlId == id) return control;
    return nullptr;
}

bool DialogWindow::Owns(const QWidget* control) const {
    return std::any_of(controls_.begin(), controls_.end(),
                       [control](const auto& entry) { return entry.second == control; });
}

DialogWindow* DialogWindow::FromHandle(HWND window) {
    for (DialogWindow* dialog : g_liveDialogs)
        if (HandleOf(dialog) == window) return dialog;
    return nullptr;
}

// Finds the dialog by comparing the pointer with each dialog's controls, so SendMessageW can check
// a handle before treating it as a widget.
DialogWindow* DialogWindow::Owning(HWND control) {
    for (DialogWindow* dialog : g_liveDialogs)
        if (dialog->Owns(reinterpret_cast<QWidget*>(control))) return dialog;
    return nullptr;
}

// Tells the procedure of a click, with the id in the low word and BN_CLICKED in the high word.
// Button clicks, Enter, Escape and the close request all come through here, so the one test of
// ended_ covers them.
void DialogWindow::Command(int id, QWidget* control) {
    if (ended_) return;
    Send(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(HandleOf(control)));
}

// Enter and Escape belong to the dialog, whichever control has the focus.
// Enter on a push button is that button; elsewhere it is the default button.
bool DialogWindow::HandleDialogKey(QKeyEvent* event) {
    // Enter on the numeric keypad carries KeypadModifier, so that one is let through; with Shift,
    // Ctrl or Alt held, the key is left to the control.
    if (event->modifiers() & ~Qt::KeypadModifier) return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        QWidget* focused = focusWidget();
        auto* button = dynamic_cast<QPushButton*>(focused);
        if (button && Owns(button)) {
            for (const auto& [id, control] : controls_)
                if (control == button) Command(id, button);
        } else {
            Command(defaultId_, Control(defaultId_));
        }
        return true;
    }
    case Qt::Key_Escape:
        Command(IDCANCEL, Control(IDCANCEL));
        return true;
    }
    return false;
}

// Returning true stops the key from reaching the control, so a handled Enter does not act a second
// time there.
bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && HandleDialogKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    if (!HandleDialogKey(event)) QWidget::keyPressEvent(event);
}

// Once End has run, the close is accepted; before that it is refused and passed on as IDCANCEL, so
// the window stays open if the procedure does not call EndDialog.
void DialogWindow::closeEvent(QCloseEvent* event) {
    if (ended_) return event->accept();
    // The close request is a Cancel; the procedure decides whether it ends.
    event->ignore();
    Command(IDCANCEL, Control(IDCANCEL));
}

// Qt sends move and drop events only after the enter event was accepted, so both apply the same
// test.
void DialogWindow::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void DialogWindow::dragMoveEvent(QDragMoveEvent* event) {
    std::vector<std::u16string> names;
    if (acceptDrops() && !ended_ && DroppedFileNames(event->mimeData(), &names) &&
        ChooseDropAction(event))
        event->accept();
    else
        event->ignore();
}

void DialogWindow::dropEvent(QDropEvent* event) {
    std::vector<std::u16string> names;
    // The conditions are tested again, because the dialog may have ended or stopped accepting
    // files since the last move event; this call also collects the names that are handed on.
    if (!acceptDrops() || ended_ || !DroppedFileNames(event->mimeData(), &names) ||
        !ChooseDropAction(event))
        return event->ignore();
    event->accept();
    // The names move into the drop handle, which the procedure receives as wParam and, by the
    // platform's convention, releases with DragFinish.
    Send(WM_DROPFILES, reinterpret_cast<WPARAM>(NewDropHandle(std::move(names))), 0);
}
