// win_edit: the metadata editor used directly on Windows, for the tests of its
// Windows file layer (in-place writes, padding, the rewrite and its replace).
//   win_edit FILE NAME VALUE [NAME VALUE]...
// Opens FILE, sets each NAME to the string VALUE, flushes and closes. Each
// failing call is printed with its HRESULT; the exit code is 0 only when every
// call succeeded.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "metadata_editor.h"

namespace {

bool Check(const char* what, HRESULT hr) {
    if (FAILED(hr)) std::fprintf(stderr, "%s: 0x%08lX\n", what, static_cast<unsigned long>(hr));
    return SUCCEEDED(hr);
}

bool SetAll(IWMMetadataEditor* editor, int count, wchar_t** pairs) {
    IWMHeaderInfo3* info = nullptr;
    if (!Check("QueryInterface",
               editor->QueryInterface(IID_IWMHeaderInfo3, reinterpret_cast<void**>(&info))))
        return false;
    bool ok = true;
    for (int i = 0; ok && i + 1 < count; i += 2) {
        const std::size_t bytes = (std::wcslen(pairs[i + 1]) + 1) * sizeof(wchar_t);
        ok = bytes <= 0xFFFF &&
             Check("SetAttribute",
                   info->SetAttribute(0, pairs[i], WMT_TYPE_STRING,
                                      reinterpret_cast<const BYTE*>(pairs[i + 1]),
                                      static_cast<WORD>(bytes)));
    }
    info->Release();
    return ok && Check("Flush", editor->Flush());
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: win_edit FILE NAME VALUE [NAME VALUE]...\n");
        return 2;
    }
    IWMMetadataEditor* editor = nullptr;
    if (!Check("WMCreateEditor", WMCreateEditor(&editor))) return 1;
    bool ok = Check("Open", editor->Open(argv[1]));
    if (ok) {
        ok = SetAll(editor, argc - 2, argv + 2);
        ok = Check("Close", editor->Close()) && ok;
    }
    editor->Release();
    return ok ? 0 : 1;
}
