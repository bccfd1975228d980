// Replacing a value by one of the same length, in place in the editor's copy.
#include "asf_replace.h"

#include <cstring>

#include "asf_records.h"

namespace wmeditor {

// The caller must have checked that v.length equals the stored length; a longer value would
// overwrite what follows. Offsets and lengths therefore stay valid, and only the type changes in
// the model.
void ReplaceValueBytes(HeaderDocument& d, std::size_t index, const StoredValue& v) {
    const AsfAttribute& a = d.model.attributes[index];
    std::memcpy(d.current.data() + a.valueOffset, v.bytes, v.length);
    PatchValueFields(d.current.data(), a, v);
    d.model.attributes[index].storageType = v.type;
}

HRESULT ReplaceTextValue(HeaderDocument& d, DWORD index, const BYTE* value, DWORD length) {
    if (index >= d.model.attributes.size()) return E_INVALIDARG;
    const AsfAttribute& a = d.model.attributes[index];
    if (a.storageType != kStoredString || length != a.valueLength) return WMED_E_BAD_VALUE;
    // Comes before the pointer check, so a null `value` is accepted for an empty text.
    if (length == 0) return S_OK;
    if (!value) return E_POINTER;
    d.KeepSaved();
    std::memcpy(d.current.data() + a.valueOffset, value, length);
    return S_OK;
}

} // namespace wmeditor
