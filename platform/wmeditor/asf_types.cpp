// Stored types against interface types, and values between the two.
#include "asf_types.h"

#include <iterator>

#include "asf_bytes.h"

namespace wmeditor {

namespace {

// Each interface type, the type number the file stores for it, and its size
// where it has a fixed one.
struct TypeRow {
    // The search key for RowForType. Each type stands in one row, so the first match is the only
    // one.
    WMT_ATTR_DATATYPE type;
    std::uint16_t stored;
    std::uint32_t fixedSize; // 0: any length
};

// The position of a row is its lookup key: RowForStored indexes by stored number, so number 6 must
// find the GUID row at index 6. A new type goes in at its own number.
constexpr TypeRow kTypes[] = {
    {WMT_TYPE_STRING, kStoredString, 0}, {WMT_TYPE_BINARY, kStoredBytes, 0},
    {WMT_TYPE_BOOL, kStoredBool, 4},     {WMT_TYPE_DWORD, kStoredDword, 4},
    {WMT_TYPE_QWORD, kStoredQword, 8},   {WMT_TYPE_WORD, kStoredWord, 2},
    {WMT_TYPE_GUID, kStoredGuid, 16},
};

// Each row stands at its stored type's number.
constexpr bool RowsInStoredOrder() {
    for (std::size_t i = 0; i < std::size(kTypes); ++i)
        if (kTypes[i].stored != i) return false;
    return true;
}
// A row moved or left out in the middle stops the build here, before RowForStored could return the
// wrong type.
static_assert(RowsInStoredOrder());

const TypeRow* RowForStored(std::uint16_t stored) {
    // The bound check comes before the indexing because the number is read from a file: 6 gives
    // the last row, 7 gives null.
    return stored < std::size(kTypes) ? &kTypes[stored] : nullptr;
}

const TypeRow* RowForType(WMT_ATTR_DATATYPE type) {
    for (const TypeRow& row : kTypes)
        if (row.type == type) return &row;
    return nullptr;
}

} // namespace

bool InterfaceTypeFor(std::uint16_t stored, WMT_ATTR_DATATYPE* out) {
    const TypeRow* row = RowForStored(stored);
    // For an unknown number *out keeps its old value, so callers must test the result first.
    if (row) *out = row->type;
    return row != nullptr;
}

// The result borrows its bytes: they point into the header, or for a BOOL into `out` itself.
// Neither may go away while the result is used, and a copy of the struct would still point at the
// first one's `widened`.
HRESULT ValueForCaller(const std::uint8_t* header, const AsfAttribute& attribute,
                       OutgoingValue* out) {
    if (!InterfaceTypeFor(attribute.storageType, &out->type)) return WMED_E_BAD_VALUE;
    const std::uint8_t* stored = header + attribute.valueOffset;
    if (out->type == WMT_TYPE_BOOL) {
        bool set = false;
        // Goes by the stored length, so both widths work, and any nonzero byte counts as true: 00
        // 01 gives 1, and an empty value gives 0.
        for (std::uint32_t i = 0; i < attribute.valueLength; ++i) set = set || stored[i] != 0;
        StoreU32(out->widened, set ? 1 : 0);
        out->bytes = out->widened;
        out->length = 4;
        return S_OK;
    }
    if (attribute.valueLength > 0xFFFF) return WMED_E_VALUE_TOO_LARGE;
    out->bytes = stored;
    out->length = attribute.valueLength;
    return S_OK;
}

HRESULT ValueForStorage(AttributeSource source, WMT_ATTR_DATATYPE type, const BYTE* value,
                        WORD length, StoredValue* out) {
    const TypeRow* row = RowForType(type);
    if (!row) return WMED_E_BAD_VALUE;
    out->type = row->stored;
    // This also guards the BOOL branch below, where LoadU32 needs the four bytes at `value`.
    if (row->fixedSize != 0 && length != row->fixedSize) return WMED_E_BAD_VALUE;
    switch (source) {
    case AttributeSource::ContentDescription:
        if (type != WMT_TYPE_STRING) return WMED_E_BAD_VALUE;
        break;
    case AttributeSource::ExtendedContentDescription:
    case AttributeSource::Metadata:
        if (type == WMT_TYPE_GUID) return WMED_E_BAD_VALUE;
        break;
    case AttributeSource::MetadataLibrary:
        break;
    }
    if (type == WMT_TYPE_BOOL) {
        const bool set = LoadU32(value) != 0;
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
