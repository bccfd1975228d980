// Attribute values between the interface and the file: the type numbers differ,
// and a BOOL is 4 bytes at the interface but 4 (Extended Content Description)
// or 2 (Metadata, Metadata Library) bytes in the file.
#pragma once

#include <windows.h>

#include <cstdint>

#include "asf_header.h"
#include "metadata_editor.h"

namespace wmeditor {

// Data types as the file stores them.
enum StoredType : std::uint16_t {
    kStoredString = 0,
    kStoredBytes = 1,
    kStoredBool = 2,
    kStoredDword = 3,
    kStoredQword = 4,
    kStoredWord = 5,
    kStoredGuid = 6,
};

// The value as GetAttributeByName hands it out.
struct OutgoingValue {
    WMT_ATTR_DATATYPE type;
    const std::uint8_t* bytes; // into the header, or into `widened`
    std::uint32_t length;
    std::uint8_t widened[4]; // a BOOL as a DWORD 0 or 1
};

// The interface's name for a stored type; false if it has none.
bool InterfaceTypeFor(std::uint16_t stored, WMT_ATTR_DATATYPE* out);

// WMED_E_BAD_VALUE for a stored type the interface has no name for;
// WMED_E_VALUE_TOO_LARGE for a value over 65535 bytes.
HRESULT ValueForCaller(const std::uint8_t* header, const AsfAttribute& attribute,
                       OutgoingValue* out);

// The caller's value as an object of `source` stores it.
struct StoredValue {
    std::uint16_t type;
    const std::uint8_t* bytes; // the caller's, or `narrowed`
    std::uint32_t length;
    std::uint8_t narrowed[4]; // a BOOL as 0 or 1 in the object's width
};

// WMED_E_BAD_VALUE if the object cannot store that type, or a fixed-size type
// does not have its size.
HRESULT ValueForStorage(AttributeSource source, WMT_ATTR_DATATYPE type, const BYTE* value,
                        WORD length, StoredValue* out);

} // namespace wmeditor
