// The metadata editor in the tests: one editor over a file layer with short
// forms of its calls, and one-call sessions that read or set one attribute.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "asf_editor.h"
#include "file_layer.h"
#include "metadata_editor.h"
#include "temp_folder.h"

struct Value {
    HRESULT hr;
    WMT_ATTR_DATATYPE type;
    Bytes bytes;
    // The text without its trailing NULs, or nothing if the read failed or
    // the value is not text.
    std::optional<std::u16string> Text() const;
};

class EditorHarness {
public:
    explicit EditorHarness(wmeditor::FileLayer& layer = wmeditor::DefaultFileLayer());
    ~EditorHarness();
    EditorHarness(const EditorHarness&) = delete;
    EditorHarness& operator=(const EditorHarness&) = delete;

    IWMMetadataEditor* editor = nullptr;
    IWMHeaderInfo3* info = nullptr;

    HRESULT Open(const std::filesystem::path& path) { return editor->Open(Wide(path).c_str()); }
    HRESULT Flush() { return editor->Flush(); }
    HRESULT Close() { return editor->Close(); }
    // A size query, then a read into a buffer of exactly that size.
    Value Get(const std::u16string& name, WORD stream = 0);
    HRESULT Set(const std::u16string& name, WMT_ATTR_DATATYPE type, const Bytes& value,
                WORD stream = 0);
    // A string with its terminating NUL.
    HRESULT SetText(const std::u16string& name, const std::u16string& text);
};

// Opens the file with a fresh editor and reads one attribute.
Value ReadBack(const std::filesystem::path& path, const std::u16string& name, WORD stream = 0);

// Opens the file, sets the attribute and flushes. Returns the first failure,
// or Flush's result.
HRESULT SetValue(const std::filesystem::path& path, LPCWSTR name, WMT_ATTR_DATATYPE type,
                 const Bytes& value);
// The same for a text (with its NUL).
HRESULT SetText(const std::filesystem::path& path, LPCWSTR name, const std::u16string& value);

// A title long enough that no padding in the test files can take it: the save
// must take the rewrite path.
std::u16string LongTitle();
