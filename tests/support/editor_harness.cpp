// The editor in the tests: short forms of its calls and one-call sessions.
#include "editor_harness.h"

#include <stdexcept>

#include "asf_builder.h"

// QueryInterface adds a reference of its own, so the harness holds two and the destructor releases
// both.
EditorHarness::EditorHarness(wmeditor::FileLayer& layer) {
    if (FAILED(wmeditor::CreateAsfEditor(layer, &editor)) ||
        FAILED(editor->QueryInterface(IID_IWMHeaderInfo3, reinterpret_cast<void**>(&info))))
        throw std::runtime_error("no editor");
}

EditorHarness::~EditorHarness() {
    info->Release();
    editor->Release();
}

// The first call has no buffer and yields the type and length; the second fills a buffer of that
// length. If the first fails, the Value carries its code and no bytes. stream is a local copy, so
// its address can be passed without touching the caller's.
Value EditorHarness::Get(const std::u16string& name, WORD stream) {
    Value v{S_OK, WMT_TYPE_STRING, {}};
    WORD length = 0;
    v.hr = info->GetAttributeByName(&stream, name.c_str(), &v.type, nullptr, &length);
    if (FAILED(v.hr)) return v;
    v.bytes.resize(length);
    v.hr = info->GetAttributeByName(&stream, name.c_str(), &v.type, v.bytes.data(), &length);
    v.bytes.resize(length);
    return v;
}

// The length is passed as a WORD, so a value must be at most 65535 bytes.
HRESULT EditorHarness::Set(const std::u16string& name, WMT_ATTR_DATATYPE type, const Bytes& value,
                           WORD stream) {
    return info->SetAttribute(stream, name.c_str(), type, value.data(),
                              static_cast<WORD>(value.size()));
}

HRESULT EditorHarness::SetText(const std::u16string& name, const std::u16string& text) {
    return Set(name, WMT_TYPE_STRING, asf::Utf16(text));
}

// A failed open comes back as the Value's hr, so a test sees one result for both steps.
Value ReadBack(const std::filesystem::path& path, const std::u16string& name, WORD stream) {
    EditorHarness session;
    const HRESULT opened = session.Open(path);
    if (FAILED(opened)) return {opened, WMT_TYPE_STRING, {}};
    Value v = session.Get(name, stream);
    session.Close();
    return v;
}

HRESULT SetValue(const std::filesystem::path& path, LPCWSTR name, WMT_ATTR_DATATYPE type,
                 const Bytes& value) {
    EditorHarness session;
    const HRESULT opened = session.Open(path);
    if (FAILED(opened)) return opened;
    const HRESULT set = session.Set(name, type, value);
    // After a failed set Flush is skipped, and the set's code is the one returned. Close still
    // runs, and its own result is not reported.
    const HRESULT result = FAILED(set) ? set : session.Flush();
    session.Close();
    return result;
}

HRESULT SetText(const std::filesystem::path& path, LPCWSTR name, const std::u16string& value) {
    return SetValue(path, name, WMT_TYPE_STRING, asf::Utf16(value));
}

// Joins bytes low one first: 41 00 gives "A". An odd last byte is ignored, as the halved size
// rounds down. A string holding nothing but NULs gives an empty text, not nullopt.
std::optional<std::u16string> Value::Text() const {
    if (FAILED(hr) || type != WMT_TYPE_STRING) return std::nullopt;
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
}

// Stored through SetText this takes 6002 bytes: 3000 units of two bytes and the NUL.
std::u16string LongTitle() { return std::u16string(3000, u'L'); }
