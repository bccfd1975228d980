// One editor over a given file layer, with short forms of its calls.
#pragma once

#include <string>

#include "asf_builder.h"
#include "asf_editor.h"
#include "test_files.h"

namespace editortest {

struct Value {
    HRESULT hr;
    WMT_ATTR_DATATYPE type;
    Bytes bytes;
};

class EditorHarness {
public:
    explicit EditorHarness(wmeditor::FileLayer& layer = wmeditor::DefaultFileLayer());
    ~EditorHarness();
    EditorHarness(const EditorHarness&) = delete;
    EditorHarness& operator=(const EditorHarness&) = delete;

    IWMMetadataEditor* editor = nullptr;
    IWMHeaderInfo3* info = nullptr;

    HRESULT Open(const std::string& path) { return editor->Open(Wide(path).c_str()); }
    HRESULT Flush() { return editor->Flush(); }
    HRESULT Close() { return editor->Close(); }
    // A size query, then a read into a buffer of exactly that size.
    Value Get(const std::u16string& name, WORD stream = 0);
    HRESULT Set(const std::u16string& name, WMT_ATTR_DATATYPE type, const Bytes& value,
                WORD stream = 0);
    // A string with its terminating NUL.
    HRESULT SetText(const std::u16string& name, const std::u16string& text) {
        return Set(name, WMT_TYPE_STRING, asfbuild::Utf16(text));
    }
};

// Opens the file with a fresh editor and reads one attribute.
Value ReadBack(const std::string& path, const std::u16string& name, WORD stream = 0);

} // namespace editortest
