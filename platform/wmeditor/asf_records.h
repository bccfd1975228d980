// The attribute records of the three objects that hold them, each layout in
// one place: where its fields lie, how the parser reads it, how a new one is
// written, and how an existing one takes a new value's type and length.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "asf_bytes.h"
#include "asf_header.h"
#include "asf_types.h"

namespace wmeditor {

// Content Description: the five lengths (WORDs, in bytes), then the five
// strings in the same order. Offsets from the object's start.
struct ContentDescriptionLayout {
    static constexpr std::size_t kLengthsAt = kObjectHeaderBytes;
    static constexpr std::size_t kStringsAt = kLengthsAt + 2 * kContentDescriptionFields;
};
static_assert(ContentDescriptionLayout::kStringsAt == kContentDescriptionFixedBytes);

// The Extended Content Description, the Metadata and the Metadata Library
// each hold a WORD count of records, then the records.
inline constexpr std::size_t kRecordCountAt = kObjectHeaderBytes;

// An Extended Content Description descriptor: Name Length (WORD), Name, then
// Value Type (WORD), Value Length (WORD), Value. Offsets from the descriptor's
// start, and for the fields after the name, from the name's end.
struct DescriptorLayout {
    static constexpr std::size_t kNameLengthAt = 0;
    static constexpr std::size_t kNameAt = 2;
    static constexpr std::size_t kTypeAfterName = 0;
    static constexpr std::size_t kValueLengthAfterName = 2;
    static constexpr std::size_t kValueAfterName = 4;
    static constexpr std::size_t kMinBytes = kNameAt + kValueAfterName; // empty name and value
};

// A Metadata or Metadata Library description record: Language List Index
// (reserved in the Metadata Object), Stream Number, Name Length, Data Type
// (WORDs), Data Length (DWORD), Name, Data. Offsets from the record's start.
struct MetadataRecordLayout {
    static constexpr std::size_t kLanguageAt = 0;
    static constexpr std::size_t kStreamAt = 2;
    static constexpr std::size_t kNameLengthAt = 4;
    static constexpr std::size_t kTypeAt = 6;
    static constexpr std::size_t kValueLengthAt = 8;
    static constexpr std::size_t kNameAt = 12;
    static constexpr std::size_t kMinBytes = kNameAt; // empty name and value
};

// Reading, from the cursor's position, which moves past the record. Each sets
// the attribute's offsets, lengths and type (and stream and language for a
// record); false if the record runs past the cursor's end.
bool ReadDescriptor(ByteCursor& cursor, AsfAttribute* a);
bool ReadMetadataRecord(ByteCursor& cursor, AsfAttribute* a);
// The Content Description field `field` of the object at `object`, whose
// strings before it end at *value; moves *value past it. False if it runs
// past the cursor's end.
bool ReadContentDescriptionField(ByteCursor& cursor, std::size_t object, int field,
                                 std::size_t* value, AsfAttribute* a);

// Writing a new one at the end of `out`, for the file level; `units` is the
// name's length without its NUL.
void AppendDescriptor(std::vector<std::uint8_t>* out, const WCHAR* name, std::size_t units,
                      const StoredValue& v);
void AppendMetadataRecord(std::vector<std::uint8_t>* out, const WCHAR* name, std::size_t units,
                          const StoredValue& v);
// The body of a new Content Description that holds `v` in `field` alone.
void AppendContentDescriptionBody(std::vector<std::uint8_t>* out, int field,
                                  const StoredValue& v);

// Gives the existing attribute `a` in `header` the type and length of `v`;
// its value bytes are the caller's to place.
void PatchValueFields(std::uint8_t* header, const AsfAttribute& a, const StoredValue& v);

} // namespace wmeditor
