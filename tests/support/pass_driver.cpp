// tarnwick-pass-driver PATH...: one editor from WMCreateEditor, then the
// batch's pass (ConvertFileTags) over each path in order, as the dialog's OK
// command runs it. The paths are turned into UTF-16 as the dialog has them
// from a drop. Prints nothing but a failure to make the editor (exit status 1).
#include <cstdio>

#include "attribute_pass.h"
#include "metadata_editor.h"
#include "utf16_args.h"

int main(int argc, char** argv) {
    IWMMetadataEditor* editor = nullptr;
    const HRESULT created = WMCreateEditor(&editor);
    if (FAILED(created) || !editor) {
        std::fprintf(stderr, "WMCreateEditor failed: 0x%08X\n", static_cast<unsigned>(created));
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const WideString path = ArgToUtf16(argv[i]);
        ConvertFileTags(editor, path.c_str());
    }
    editor->Release();
    return 0;
}
