/*
 * Converts attribute values between the form the interface uses and the form the file stores, with
 * one switch for each direction of the type numbers. ValueForCaller goes from file to caller,
 * ValueForStorage from caller to file. Values other than BOOL are not copied: the result points at
 * the header or at the caller's buffer, which must outlive it. A BOOL is rewritten into a small
 * array inside the result, because its width can differ between the two sides.
 */
#include "asf_value.h"

#include "asf_bytes.h"

namespace wmeditor {

bool InterfaceTypeFor(std::uint16_t stored, WMT_ATTR_DATATYPE* out) {
    switch (stored) {
    case kStoredString: *out = WMT_TYPE_STRING; return true;
    case kStoredBytes: *out = WMT_TYPE_BINARY; return true;
    case kStoredBool: *out = WMT_TYPE_BOOL; return true;
    case kStoredDword: *out = WMT_TYPE_DWORD; return true;
    case kStoredQword: *out = WMT_TYPE_QWORD; return true;
    case kStoredWord: *out = WMT_TYPE_WORD; return true;
    case kStoredGuid: *out = WMT_TYPE_GUID; return true;
    default: return false;
    }
}

namespace {

// The reverse of InterfaceTypeFor, with the size a caller must supply; 0 means that any length
// will do. An unknown type returns false and leaves *out unset.
bool StoredTypeFor(WMT_ATTR_DATATYPE type, std::uint16_t* out, std::uint32_t* fixedSize) {
    *fixedSize = 0;
    switch (type) {
    case WMT_TYPE_STRING: *out = kStoredString; return true;
    case WMT_TYPE_BINARY: *out = kStoredBytes; return true;
    case WMT_TYPE_BOOL: *out = kStoredBool; *fixedSize = 4; return true;
    case WMT_TYPE_DWORD: *out = kStoredDword; *fixedSize = 4; return true;
    case WMT_TYPE_QWORD: *out = kStoredQword; *fixedSize = 8; return true;
    case WMT_TYPE_WORD: *out = kStoredWord; *fixedSize = 2; return true;
    case WMT_TYPE_GUID: *out = kStoredGuid; *fixedSize = 16; return true;
    default: return false;
    }
}

} // namespace

HRESULT ValueForCaller(const std::uint8_t* header, const AsfAttribute& attribute,
                       OutgoingValue* out) {
    if (!InterfaceTypeFor(attribute.storageType, &out->type)) return WMED_E_BAD_VALUE;
    const std::uint8_t* stored = header + attribute.valueOffset;
    if (out->type == WMT_TYPE_BOOL) {
        bool set = false;
        for (std::uint32_t i = 0; i < attribute.valueLength; ++i) set = set || stored[i] != 0;
        StoreU32(out->widened, set ? 1 : 0);
        out->bytes = out->widened;
        out->length = 4;
        return S_OK;
    }
    // A length of 65535 still passes and 65536 does not. A BOOL has returned by now, so its stored
    // length is never held against this limit.
    if (attribute.valueLength > 0xFFFF) return WMED_E_VALUE_TOO_LARGE;
    out->bytes = stored;
    out->length = attribute.valueLength;
    return S_OK;
}

HRESULT ValueForStorage(AttributeSource source, WMT_ATTR_DATATYPE type, const BYTE* value,
                        WORD length, StoredValue* out) {
    std::uint32_t fixedSize = 0;
    if (!StoredTypeFor(type, &out->type, &fixedSize)) return WMED_E_BAD_VALUE;
    // A DWORD handed in with 2 bytes stops here, while strings and binary values pass with any
    // length.
    if (fixedSize != 0 && length != fixedSize) return WMED_E_BAD_VALUE;
    switch (source) {
    case AttributeSource::ContentDescription:
        if (type != WMT_TYPE_STRING) return WMED_E_BAD_VALUE;
        break;
    case AttributeSource::ExtendedContentDescription:
    case AttributeSource::Metadata:
        // Of the four sources, only the Metadata Library takes a GUID.
        if (type == WMT_TYPE_GUID) return WMED_E_BAD_VALUE;
        break;
    case AttributeSource::MetadataLibrary:
        break;
    }
    if (type == WMT_TYPE_BOOL) {
        const bool set = LoadU32(value) != 0;
        // Four bytes are written to `narrowed` in either case, and the length says how many count.
        // The 2-byte form is the first half of them, which relies on StoreU32 putting the low byte
        // first.
        out->length = source == AttributeSource::ExtendedContentDescription ? 4 : 2;
        StoreU32(out->narrowed, set ? 1 : 0);
        out->bytes = out->narrowed;
        return S_OK;
    }
    out->bytes = value;
    out->length = length;
    return S_OK;
}

} // namespace wmeditor
