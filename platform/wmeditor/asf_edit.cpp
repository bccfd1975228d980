// SetAttribute's edit of the editor's copy: the same value again changes
// nothing, a value of the same length is replaced in place (asf_replace.cpp),
// anything else changes the layout (asf_resize.cpp).
#include "asf_edit.h"

#include <cstring>

#include "asf_lookup.h"
#include "asf_replace.h"
#include "asf_resize.h"
#include "asf_types.h"

namespace wmeditor {

namespace {

const std::uint8_t kNoBytes[1] = {0};

bool StoredBoolIsSet(const std::uint8_t* bytes, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i)
        if (bytes[i] != 0) return true;
    return false;
}

bool SameValue(const std::uint8_t* header, const AsfAttribute& a, const StoredValue& v) {
    if (a.storageType != v.type) return false;
    const std::uint8_t* stored = header + a.valueOffset;
    if (v.type == kStoredBool)
        return StoredBoolIsSet(stored, a.valueLength) == (v.narrowed[0] != 0);
    return a.valueLength == v.length && std::memcmp(stored, v.bytes, v.length) == 0;
}

HRESULT Replace(HeaderDocument& d, std::size_t index, WMT_ATTR_DATATYPE type, const BYTE* value,
                WORD length) {
    const AsfAttribute& a = d.model.attributes[index];
    StoredValue v;
    HRESULT hr = ValueForStorage(a.source, type, value, length, &v);
    if (FAILED(hr)) return hr;
    // Text is UTF-16, so a new length must be even. The length already stored
    // is taken as it is, odd or not: the pass writes back what it read.
    if (v.type == kStoredString && v.length % 2 != 0 && v.length != a.valueLength)
        return WMED_E_BAD_VALUE;
    if (SameValue(d.current.data(), a, v)) return S_OK;
    if (v.length != a.valueLength) return ResizeValue(d, index, v);
    ReplaceValueBytes(d, index, v);
    return S_OK;
}

} // namespace

HRESULT SetAttributeValue(HeaderDocument& d, WORD stream, const WCHAR* name,
                          const AsfAttribute* found, WMT_ATTR_DATATYPE type, const BYTE* value,
                          WORD length) {
    d.KeepSaved();
    const std::size_t units = NameUnits(name);
    if (units == 0 || (units + 1) * 2 > 0xFFFF) return WMED_E_BAD_VALUE;
    if (!value) {
        if (length != 0) return E_POINTER;
        value = kNoBytes;
    }
    if (found)
        return Replace(d, static_cast<std::size_t>(found - d.model.attributes.data()), type, value,
                       length);
    if (stream != 0) return WMED_E_UNSUPPORTED;
    return AddAttribute(d, name, units, type, value, length);
}

} // namespace wmeditor
