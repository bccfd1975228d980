// Control identifiers of the dialog "DLG1", shared by the resource script and
// the dialog procedure.
#pragma once

#define IDC_FILE_LIST 2001
