/*
 * Wraps each read or write of an attribute in an editor session of its own, so that every call
 * opens the file afresh and sees what is on disk. The text functions convert between UTF-16
 * strings and bytes and leave the session work to SetValue and GetValue. Only SetValue flushes.
 */
#include "editor_session.h"

#include <vector>

#include "temp_dir.h"

namespace {

// `info` is set only if creating, opening and the interface query all succeed; `opened` stays
// E_FAIL if no editor could be created.
struct Session {
    IWMMetadataEditor* editor = nullptr;
    IWMHeaderInfo3* info = nullptr;
    HRESULT opened = E_FAIL;

    explicit Session(const std::filesystem::path& path) {
        if (FAILED(WMCreateEditor(&editor))) return;
        const std::u16string wide = Wide(path);
        opened = editor->Open(wide.c_str());
        if (SUCCEEDED(opened))
            editor->QueryInterface(IID_IWMHeaderInfo3, reinterpret_cast<void**>(&info));
    }
    ~Session() {
        if (info) info->Release();
        if (editor) {
            editor->Close();
            editor->Release();
        }
    }
};

} // namespace

HRESULT SetValue(const std::filesystem::path& path, LPCWSTR name, WMT_ATTR_DATATYPE type,
                 const std::vector<BYTE>& value) {
    Session session(path);
    // Checked before `info`, which is null after a failed open too, so that the caller gets Open's
    // own error.
    if (FAILED(session.opened)) return session.opened;
    if (!session.info) return E_NOINTERFACE;
    // The length is a WORD, so a value must stay under 65536 bytes; LongTitle with its NUL takes
    // 6002.
    const HRESULT set = session.info->SetAttribute(0, name, type, value.data(),
                                                   static_cast<WORD>(value.size()));
    if (FAILED(set)) return set;
    return session.editor->Flush();
}

HRESULT SetText(const std::filesystem::path& path, LPCWSTR name, const std::u16string& value) {
    std::vector<BYTE> bytes;
    for (char16_t unit : value + u'\0') {
        bytes.push_back(BYTE(unit & 0xFF));
        bytes.push_back(BYTE(unit >> 8));
    }
    return SetValue(path, name, WMT_TYPE_STRING, bytes);
}

std::optional<TypedValue> GetValue(const std::filesystem::path& path, LPCWSTR name) {
    Session session(path);
    if (!session.info) return std::nullopt;
    WORD stream = 0, length = 0;
    TypedValue value{WMT_TYPE_STRING, {}};
    // The first call, without a buffer, yields type and length; the second fills the buffer sized
    // from it.
    if (FAILED(session.info->GetAttributeByName(&stream, name, &value.type, nullptr, &length)))
        return std::nullopt;
    value.bytes.resize(length);
    if (FAILED(session.info->GetAttributeByName(&stream, name, &value.type, value.bytes.data(),
                                                &length)))
        return std::nullopt;
    value.bytes.resize(length);
    return value;
}

std::optional<std::u16string> GetText(const std::filesystem::path& path, LPCWSTR name) {
    const auto value = GetValue(path, name);
    if (!value || value->type != WMT_TYPE_STRING) return std::nullopt;
    // An odd last byte is dropped: 5 bytes give 2 units.
    std::u16string text(value->bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(value->bytes[2 * i] | (value->bytes[2 * i + 1] << 8));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
}

std::u16string LongTitle() { return std::u16string(3000, u'L'); }
