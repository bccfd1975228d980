// The model of an ASF Header Object: where each object and each attribute lies
// in the header's bytes. The model holds offsets only; names and values stay
// in the caller's buffer.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <asf_guids.h>

namespace wmeditor {

enum class ObjectKind : std::uint8_t {
    Other, // kept byte for byte, whatever it is
    FileProperties,
    ContentDescription,
    ExtendedContentDescription,
    HeaderExtension,
    Metadata,        // only inside a Header Extension
    MetadataLibrary, // only inside a Header Extension
    Padding,         // top level or inside a Header Extension
    // Marks a file under a licence: a Digital Signature, Content Encryption or
    // Extended Content Encryption at the top level, an Advanced Content
    // Encryption inside a Header Extension.
    Protection,
};

// Every object begins with its GUID and its Object Size, a QWORD that counts
// the whole object.
inline constexpr std::size_t kGuidBytes = asf_guids::kGuidBytes;
inline constexpr std::size_t kObjectSizeAt = kGuidBytes;
inline constexpr std::size_t kObjectHeaderBytes = kObjectSizeAt + 8;
inline constexpr std::size_t kHeaderObjectSizeAt = kObjectSizeAt;
inline constexpr std::size_t kHeaderObjectCountAt = 24; // of its children
inline constexpr std::size_t kHeaderObjectReserved2At = 29;
inline constexpr std::size_t kHeaderObjectFixedBytes = 30;
inline constexpr std::size_t kFilePropertiesMinBytes = 104;
inline constexpr std::size_t kFilePropertiesFileSizeAt = 40;
inline constexpr std::size_t kFilePropertiesFlagsAt = 88;
inline constexpr std::size_t kHeaderExtensionFixedBytes = 46;
inline constexpr std::size_t kHeaderExtensionDataSizeAt = 42;
inline constexpr std::size_t kContentDescriptionFixedBytes = 34;

struct AsfObject {
    ObjectKind kind;
    std::int32_t parent; // -1 at the top level, else the index of its Header Extension
    std::size_t offset;  // of its GUID in the header
    std::size_t size;    // its Object Size field
    std::uint16_t copy;  // which object of its kind it is, in header order (from 0)
};

enum class AttributeSource : std::uint8_t {
    ContentDescription,
    ExtendedContentDescription,
    Metadata,
    MetadataLibrary,
};

// The five Content Description fields, in their order in the object.
inline constexpr int kContentDescriptionFields = 5;

struct AsfAttribute {
    AttributeSource source;
    std::uint16_t storageType; // as stored: 0 string, 1 bytes, 2 BOOL, 3 DWORD, 4 QWORD, 5 WORD, 6 GUID
    std::uint16_t stream;      // 0 for the file level
    std::uint16_t language;    // the Metadata Library's language index, else 0
    std::uint32_t object;      // index in AsfHeader::objects
    // Content Description: 0..4 (Title..Rating); else the descriptor's or the
    // record's index in its object.
    std::uint32_t field;
    std::size_t recordOffset;  // the descriptor or record; for a Content Description field its length WORD
    std::size_t nameOffset;    // not used for Content Description fields
    std::uint16_t nameLength;  // bytes
    // The name's units without its trailing NULs; for a Content Description
    // field, its field name's.
    std::uint16_t nameUnits;
    std::size_t valueOffset;
    std::uint32_t valueLength; // bytes
};

struct AsfHeader {
    std::size_t headerSize = 0; // the Header Object's size, = the bytes of the header
    std::vector<AsfObject> objects;       // top-level children, each followed by its own children
    std::vector<AsfAttribute> attributes; // in file order within each object
    std::int32_t fileProperties = -1;
    // The first object of each kind, or -1.
    std::int32_t contentDescription = -1;
    std::int32_t extendedContent = -1;
    std::int32_t headerExtension = -1;
    std::int32_t metadataLibrary = -1; // inside the first Header Extension
    std::size_t fileSizeOffset = 0;    // the File Properties' File Size field
    bool broadcast = false;            // File Size is not valid when set

    void Clear();
};

// The checks of the Header Object's first bytes, the first `size` bytes of a
// file of `fileSize` bytes: its GUID (else WMED_E_NOT_ASF), its fixed part,
// and an Object Size the file can hold (else WMED_E_DAMAGED) and the limit
// allows (else WMED_E_LIMIT). On S_OK `headerSize` is that Object Size. Open
// makes them before it reads the rest of a large header; ParseHeader makes
// them first.
HRESULT CheckHeaderObjectStart(const std::uint8_t* bytes, std::size_t size,
                               std::uint64_t fileSize, std::uint64_t* headerSize);

// Parses the Header Object at the start of `bytes`, the first `size` bytes of a
// file of `fileSize` bytes. Every size, count and length is checked against its
// object and the file. If the bytes reach past the header, the Data Object's
// GUID must follow it. Returns S_OK, WMED_E_NOT_ASF, WMED_E_DAMAGED or
// WMED_E_LIMIT; `out` is complete only on S_OK. For a header that lies inside
// the bytes with the Data Object's GUID, any `fileSize` from `size` up gives
// the same result: Open relies on it when it knows only a lower bound of the
// file's size (the fuzzer checks it).
HRESULT ParseHeader(const std::uint8_t* bytes, std::size_t size, std::uint64_t fileSize,
                    AsfHeader* out);

} // namespace wmeditor
