// The predefined controls of a dialog template on Qt widgets: push button
// (Button), static text (Static) and list box (ListBox).
#pragma once

#include <windows.h>

#include "dialog_template.h"
#include "dialog_units.h"

class QWidget;
class QListWidget;

// Makes the control as a child of `dialog`, placed and sized through the base
// units. A class the dialog manager does not know becomes an empty widget.
QWidget* CreateControl(QWidget* dialog, const DialogItemTemplate& item, const BaseUnits& units);

// The list-box messages: LB_ADDSTRING, LB_GETCOUNT, LB_GETTEXT and
// LB_GETTEXTLEN. Entries stay in the order they were added.
LRESULT ListBoxMessage(QListWidget* list, UINT message, WPARAM wParam, LPARAM lParam);
