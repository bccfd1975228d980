// The dialog's batch pass over the files named on the command line, for the
// comparison: one editor from WMCreateEditor, ConvertFileTags on each file in
// order, Release. The paths are turned into UTF-16 first, as the dialog has
// them from the drop. Prints nothing; exit status 1 if no editor was made.
#include <vector>

#include "attribute_pass.h"
#include "metadata_editor.h"
#include "utf16_args.h"

int main(int argc, char** argv) {
    std::vector<WideString> paths;
    for (int i = 1; i < argc; ++i) paths.push_back(ArgToUtf16(argv[i]));
    IWMMetadataEditor* editor = nullptr;
    if (FAILED(WMCreateEditor(&editor)) || !editor) return 1;
    for (const WideString& path : paths) ConvertFileTags(editor, path.c_str());
    editor->Release();
    return 0;
}
