// tarnwick-attr: the editor used directly, for the tests of its saving.
//   tarnwick-attr get FILE NAME
//     prints "type=T length=L hex=H" (H: the value's bytes) or fails.
//   tarnwick-attr set FILE NAME VALUE [NAME VALUE]...
//     Open, SetAttribute of each string (NUL-terminated), Flush, Close.
// Every failing call is printed with its HRESULT; the exit code is 0 only when
// every call succeeded.
#include <cstdio>
#include <cstring>
#include <vector>

#include "metadata_editor.h"
#include "utf16_args.h"

namespace {

bool Check(const char* what, HRESULT hr) {
    if (FAILED(hr)) std::fprintf(stderr, "%s: 0x%08X\n", what, static_cast<unsigned>(hr));
    return SUCCEEDED(hr);
}

bool Get(IWMHeaderInfo3* info, const char* name) {
    const WideString wide = ArgToUtf16(name);
    WORD stream = 0;
    WMT_ATTR_DATATYPE type = WMT_TYPE_STRING;
    WORD length = 0;
    if (!Check("GetAttributeByName (size)",
               info->GetAttributeByName(&stream, wide.c_str(), &type, nullptr, &length)))
        return false;
    std::vector<BYTE> value(length + 1);
    if (!Check("GetAttributeByName",
               info->GetAttributeByName(&stream, wide.c_str(), &type, value.data(), &length)))
        return false;
    std::printf("type=%d length=%u hex=", static_cast<int>(type), length);
    for (WORD i = 0; i < length; ++i) std::printf("%02x", value[i]);
    std::printf("\n");
    return true;
}

bool Set(IWMHeaderInfo3* info, const char* name, const char* text) {
    const WideString wide = ArgToUtf16(name);
    const WideString value = ArgToUtf16(text);
    const std::size_t bytes = (value.size() + 1) * sizeof(WCHAR);
    if (bytes > 0xFFFF) {
        std::fprintf(stderr, "value too long\n");
        return false;
    }
    return Check("SetAttribute",
                 info->SetAttribute(0, wide.c_str(), WMT_TYPE_STRING,
                                    reinterpret_cast<const BYTE*>(value.c_str()),
                                    static_cast<WORD>(bytes)));
}

// Works on the open file: reads one value, or writes the values and saves.
bool Edit(IWMMetadataEditor* editor, bool get, int argc, char** argv) {
    IWMHeaderInfo3* info = nullptr;
    if (!Check("QueryInterface",
               editor->QueryInterface(IID_IWMHeaderInfo3, reinterpret_cast<void**>(&info))))
        return false;
    bool ok = true;
    if (get) {
        ok = Get(info, argv[3]);
    } else {
        for (int i = 3; ok && i + 1 < argc; i += 2) ok = Set(info, argv[i], argv[i + 1]);
        if (ok) ok = Check("Flush", editor->Flush());
    }
    info->Release();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const bool get = argc == 4 && std::strcmp(argv[1], "get") == 0;
    const bool set = argc >= 5 && argc % 2 == 1 && std::strcmp(argv[1], "set") == 0;
    if (!get && !set) {
        std::fprintf(stderr, "usage: tarnwick-attr get FILE NAME\n"
                             "       tarnwick-attr set FILE NAME VALUE [NAME VALUE]...\n");
        return 2;
    }
    IWMMetadataEditor* editor = nullptr;
    if (!Check("WMCreateEditor", WMCreateEditor(&editor))) return 1;
    bool ok = Check("Open", editor->Open(ArgToUtf16(argv[2]).c_str()));
    if (ok) {
        ok = Edit(editor, get, argc, argv);
        ok = Check("Close", editor->Close()) && ok;
    }
    editor->Release();
    return ok ? 0 : 1;
}
