// What a drop of files brings: the dropped names, behind the drop handle that
// WM_DROPFILES carries and DragQueryFileW and DragFinish serve.
#pragma once

#include <shellapi.h>

#include <string>
#include <vector>

class QMimeData;

// The local file names of a drop, in the order the source gives them, as
// UTF-16 without loss (native_name.h). False, and no names, when the drop
// carries no URL or any URL that is not a local file.
bool DroppedFileNames(const QMimeData* mime, std::vector<std::u16string>* names);

// A new drop handle holding the names; DragFinish frees it.
HDROP NewDropHandle(std::vector<std::u16string> names);
