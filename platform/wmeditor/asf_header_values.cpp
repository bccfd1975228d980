// IWMHeaderValues' reads: every value of the header by its index.
#include "asf_header_values.h"

#include <bit>
#include <cstring>

#include "asf_bytes.h"
#include "asf_lookup.h"
#include "asf_types.h"

namespace wmeditor {

namespace {

WMED_VALUE_OBJECT ObjectOf(AttributeSource source) {
    switch (source) {
    case AttributeSource::ContentDescription: return WMED_IN_CONTENT_DESCRIPTION;
    case AttributeSource::ExtendedContentDescription: return WMED_IN_EXTENDED_CONTENT_DESCRIPTION;
    case AttributeSource::Metadata: return WMED_IN_METADATA;
    case AttributeSource::MetadataLibrary: return WMED_IN_METADATA_LIBRARY;
    }
    // Reached only if source holds none of the four enumerators.
    return WMED_IN_EXTENDED_CONTENT_DESCRIPTION;
}

// The name's units without its trailing NULs: stored little-endian at
// `stored`, or for a Content Description field, its field name.
struct StoredName {
    const std::uint8_t* stored;
    const WCHAR* field;
    DWORD units;
};

StoredName NameOf(const std::uint8_t* header, const AsfAttribute& a) {
    if (a.source == AttributeSource::ContentDescription)
        return {nullptr, ContentDescriptionName(a.field), a.nameUnits};
    return {header + a.nameOffset, nullptr, a.nameUnits};
}

// *outUnits brings the room in, counting the NUL, and takes the name's length out, without it:
// "Title" reports 5 but needs room for 6. The length is set before the checks, so a null or too
// small buffer still learns it.
HRESULT CopyName(const StoredName& name, WCHAR* out, DWORD* outUnits) {
    const DWORD room = *outUnits;
    *outUnits = name.units;
    if (!out) return S_OK;
    if (room < name.units + 1) return WMED_E_BUFFER_TOO_SMALL;
    // Field names are already native units and copy as they are on either byte order; only stored
    // names need the loop on a big-endian machine.
    if (name.field || std::endian::native == std::endian::little) {
        std::memcpy(out, name.field ? static_cast<const void*>(name.field) : name.stored,
                    name.units * sizeof(WCHAR)); // stored little-endian
    } else {
        for (DWORD i = 0; i < name.units; ++i)
            out[i] = static_cast<WCHAR>(LoadU16(name.stored + 2 * i));
    }
    out[name.units] = 0;
    return S_OK;
}

} // namespace

HRESULT GetValueAt(const HeaderDocument& d, DWORD index, WMED_VALUE_PLACE* place, WCHAR* name,
                   DWORD* nameUnits, WMT_ATTR_DATATYPE* type, BYTE* value, DWORD* length) {
    if (!place || !nameUnits || !type || !length) return E_POINTER;
    if (index >= d.model.attributes.size()) return E_INVALIDARG;
    const std::uint8_t* header = d.current.data();
    const AsfAttribute& a = d.model.attributes[index];
    *place = {ObjectOf(a.source), d.model.objects[a.object].copy, a.stream, a.language, a.field};
    HRESULT hr = CopyName(NameOf(header, a), name, nameUnits);
    // A name that does not fit ends the call with place and nameUnits set but type and length
    // untouched. A null name passes, so the value can be asked for alone.
    if (FAILED(hr)) return hr;
    // As for GetAttributeByName, a name that is not well-formed UTF-16 names nothing.
    if (a.source != AttributeSource::ContentDescription && a.nameLength % 2 != 0)
        return WMED_E_BAD_NAME;

    OutgoingValue out;
    if (a.storageType == kStoredBool) {
        hr = ValueForCaller(header, a, &out); // a BOOL as a DWORD 0 or 1
        if (FAILED(hr)) return hr;
    } else {
        if (!InterfaceTypeFor(a.storageType, &out.type)) return WMED_E_BAD_VALUE;
        // Points into the header itself, so numbers go out in their stored byte order.
        out.bytes = header + a.valueOffset;
        out.length = a.valueLength;
    }
    *type = out.type;
    // length works as nameUnits does: room in, bytes needed out, set before the checks.
    const DWORD room = *length;
    *length = out.length;
    if (!value) return S_OK;
    if (room < out.length) return WMED_E_BUFFER_TOO_SMALL;
    if (out.length) std::memcpy(value, out.bytes, out.length);
    return S_OK;
}

HRESULT FindValueIndex(const HeaderDocument& d, WORD stream, const WCHAR* name, DWORD* index) {
    if (!name || !index) return E_POINTER;
    // The result points into the model's own vector, so its distance from the first element is the
    // index, which holds until the model changes.
    const AsfAttribute* found =
        FindAttribute(d.model, d.current.data(), stream, name, NameUnits(name));
    // An empty Content Description field ends here too, because FindAttribute skips it. index is
    // then left as it was.
    if (!found) return WMED_E_NOT_FOUND;
    *index = static_cast<DWORD>(found - d.model.attributes.data());
    return S_OK;
}

} // namespace wmeditor
