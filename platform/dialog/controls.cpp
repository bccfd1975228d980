// The dialog template's push buttons, static texts and list boxes on Qt widgets.
#include "controls.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include "qt_text.h"
#include "window_styles.h"

namespace {

// An ordinal names a resource and holds no characters, so such a control gets an empty text.
QString TextOf(const ResourceName& text) {
    if (text.isOrdinal) return {};
    return UnitsToQString(text.text);
}

QWidget* CreateButton(QWidget* dialog, const DialogItemTemplate& item) {
    auto* button = new QPushButton(TextOf(item.text), dialog);
    button->setAutoDefault(false); // Enter is the dialog's, as on the platform
    // The button kind is a number in the low bits, not a flag, so it is masked and compared whole;
    // other kinds share the bit of BS_DEFPUSHBUTTON. DialogWindow later reads isDefault() to learn
    // which id Enter sends.
    button->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    return button;
}

QWidget* CreateStatic(QWidget* dialog, const DialogItemTemplate& item) {
    auto* label = new QLabel(TextOf(item.text), dialog);
    // Left to itself, QLabel guesses the format and would render text that looks like markup as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    Qt::Alignment horizontal = Qt::AlignLeft;
    switch (item.style & SS_TYPEMASK) {
    case SS_CENTER: horizontal = Qt::AlignHCenter; break;
    case SS_RIGHT: horizontal = Qt::AlignRight; break;
    }
    label->setAlignment(horizontal | Qt::AlignTop);
    label->setWordWrap((item.style & SS_TYPEMASK) != SS_LEFTNOWORDWRAP);
    return label;
}

QWidget* CreateListBox(QWidget* dialog, const DialogItemTemplate& item) {
    auto* list = new QListWidget(dialog);
    list->setFrameShape(item.style & WS_BORDER ? QFrame::Box : QFrame::NoFrame);
    list->setSortingEnabled(false);
    list->setTextElideMode(Qt::ElideNone);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(item.style & WS_HSCROLL ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
    if (!(item.style & WS_VSCROLL)) {
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else if (item.style & LBS_DISABLENOSCROLL) {
        // Always shown, and greyed while every entry fits.
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QScrollBar* bar = list->verticalScrollBar();
        // An empty list has nothing to scroll, so the bar starts out greyed; the handler below
        // then follows each change of the range.
        bar->setEnabled(false);
        QObject::connect(bar, &QScrollBar::rangeChanged, bar,
                         [bar](int minimum, int maximum) { bar->setEnabled(maximum > minimum); });
    } else {
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    return list;
}

// The platform's list box shows only whole entries: unless the style says
// LBS_NOINTEGRALHEIGHT, its height shrinks to a whole number of them.
int IntegralHeight(QListWidget* list, int height) {
    // A row's height is only known once there is a row, so a probe entry is added, measured and
    // taken out again. takeItem hands over ownership, hence the delete.
    list->addItem(QStringLiteral("X"));
    const int row = list->sizeHintForRow(0);
    delete list->takeItem(0);
    const int frame = 2 * list->frameWidth();
    // A list too low for a single entry keeps its height, since rounding down would leave nothing
    // but the frame. Otherwise, with height 100, a frame of 2 and rows of 17, 98 / 17 gives 5
    // rows, so the result is 5 * 17 + 2 = 87.
    if (row <= 0 || height - frame < row) return height;
    return (height - frame) / row * row + frame;
}

} // namespace

QWidget* CreateControl(QWidget* dialog, const DialogItemTemplate& item, const BaseUnits& units) {
    // A class given by name maps to 0, which matches no case below and so ends as the empty
    // widget.
    const WORD windowClass = item.windowClass.isOrdinal ? item.windowClass.ordinal : 0;
    QWidget* control;
    switch (windowClass) {
    case kClassButton: control = CreateButton(dialog, item); break;
    case kClassStatic: control = CreateStatic(dialog, item); break;
    case kClassListBox: control = CreateListBox(dialog, item); break;
    default: control = new QWidget(dialog); break;
    }

    int height = VerticalPixels(item.cy, units);
    // The cast holds because this class value took the CreateListBox branch above.
    if (windowClass == kClassListBox && !(item.style & LBS_NOINTEGRALHEIGHT))
        height = IntegralHeight(static_cast<QListWidget*>(control), height);
    control->setGeometry(HorizontalPixels(item.x, units), VerticalPixels(item.y, units),
                         HorizontalPixels(item.cx, units), height);

    // StrongFocus doubles as the mark of a tab stop: DialogWindow::Run looks for that exact policy
    // when it picks the first control to focus. A control without WS_TABSTOP can still be focused
    // by a click.
    if (windowClass == kClassStatic)
        control->setFocusPolicy(Qt::NoFocus);
    else
        control->setFocusPolicy(item.style & WS_TABSTOP ? Qt::StrongFocus : Qt::ClickFocus);
    control->setEnabled(!(item.style & WS_DISABLED));
    // A control made visible here appears only when the dialog itself is shown; one hidden here
    // stays hidden even then.
    control->setVisible(item.style & WS_VISIBLE);
    return control;
}

LRESULT ListBoxMessage(QListWidget* list, UINT message, WPARAM wParam, LPARAM lParam) {
    const int count = list->count();
    switch (message) {
    case LB_ADDSTRING: {
        const auto* text = reinterpret_cast<const WCHAR*>(lParam);
        if (!text) return LB_ERR;
        qsizetype units = 0;
        while (text[units] != 0) ++units;
        list->addItem(UnitsToQString(text, units));
        // The count was taken before the entry was added, so it is the zero-based index of the new
        // entry.
        return count;
    }
    case LB_GETCOUNT:
        return count;
    case LB_GETTEXTLEN:
    case LB_GETTEXT: {
        // The comparison is unsigned, so an index of -1 becomes a huge value and is refused along
        // with those past the end.
        if (wParam >= static_cast<WPARAM>(count)) return LB_ERR;
        const QString text = list->item(static_cast<int>(wParam))->text();
        // The length is in UTF-16 units without the terminating NUL. LB_GETTEXT writes one unit
        // more than this, and the caller's buffer must have room for it.
        if (message == LB_GETTEXTLEN) return text.size();
        auto* buffer = reinterpret_cast<WCHAR*>(lParam);
        if (!buffer) return LB_ERR;
        std::copy_n(reinterpret_cast<const WCHAR*>(text.utf16()), text.size(), buffer);
        buffer[text.size()] = 0;
        return text.size();
    }
    }
    return 0;
}
