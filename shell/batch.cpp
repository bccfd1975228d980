// The OK command's batch over the file list.
#include "batch.h"

#include "attribute_pass.h"
#include "metadata_editor.h"

void RunBatch(HWND list) {
    // An error count is negative, so the loop then does nothing.
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);

    IWMMetadataEditor* editor = nullptr;
    if (FAILED(WMCreateEditor(&editor)) || editor == nullptr) return;

    for (LRESULT index = 0; index < count; ++index) {
        const LRESULT units = SendMessageW(list, LB_GETTEXTLEN, index, 0);
        // The length leaves out the terminating zero, so MAX_PATH - 1 units is the longest that
        // fits; a negative length is an error.
        if (units < 0 || units >= MAX_PATH) continue;
        WCHAR path[MAX_PATH];
        if (SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(path)) < 0) continue;
        ConvertFileTags(editor, path);
    }
    editor->Release();
}
