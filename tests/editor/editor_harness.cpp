/*
 * Wraps one editor object for the tests and turns its two-step attribute reads into single values.
 * The constructor obtains two references to the object, through editor and info, and the
 * destructor gives both back. ReadBack uses a harness of its own, so its answer comes from the
 * file and not from what another editor still holds in memory.
 */
#include "editor_harness.h"

#include <stdexcept>

namespace editortest {

EditorHarness::EditorHarness(wmeditor::FileLayer& layer) {
    if (FAILED(wmeditor::CreateAsfEditor(layer, &editor)) ||
        FAILED(editor->QueryInterface(IID_IWMHeaderInfo3, reinterpret_cast<void**>(&info))))
        throw std::runtime_error("no editor");
}

EditorHarness::~EditorHarness() {
    info->Release();
    editor->Release();
}

Value EditorHarness::Get(const std::u16string& name, WORD stream) {
    Value v{S_OK, WMT_TYPE_STRING, {}};
    WORD length = 0;
    v.hr = info->GetAttributeByName(&stream, name.c_str(), &v.type, nullptr, &length);
    if (FAILED(v.hr)) return v;
    // The first call passed no buffer and only learned the length; the second fills a buffer of
    // that size.
    v.bytes.resize(length);
    v.hr = info->GetAttributeByName(&stream, name.c_str(), &v.type, v.bytes.data(), &length);
    v.bytes.resize(length);
    return v;
}

HRESULT EditorHarness::Set(const std::u16string& name, WMT_ATTR_DATATYPE type, const Bytes& value,
                           WORD stream) {
    return info->SetAttribute(stream, name.c_str(), type, value.data(),
                              static_cast<WORD>(value.size()));
}

Value ReadBack(const std::string& path, const std::u16string& name, WORD stream) {
    EditorHarness h;
    const HRESULT opened = h.Open(path);
    // A failed Open is passed on in hr with no bytes, so callers see it as a failed read.
    if (FAILED(opened)) return {opened, WMT_TYPE_STRING, {}};
    Value v = h.Get(name, stream);
    h.Close();
    return v;
}

} // namespace editortest
