// The GUIDs of ASF, each written once in the text form the format's documents
// use, and turned at compile time into the 16 bytes a file stores: the first
// three groups little-endian, the last eight bytes in text order.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace asf_guids {

inline constexpr std::size_t kGuidBytes = 16;

struct Guid {
    const char* text;              // AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE
    std::uint8_t bytes[kGuidBytes]; // as stored in a file
};

namespace detail {

constexpr std::uint8_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    throw std::invalid_argument("not a hex digit in a GUID");
}

constexpr std::uint8_t HexByte(std::string_view text, std::size_t at) {
    return static_cast<std::uint8_t>(HexDigit(text[at]) << 4 | HexDigit(text[at + 1]));
}

} // namespace detail

// Throws std::invalid_argument for text that is not a GUID; in a constant
// expression that is a compile error.
constexpr Guid FromText(const char* text) {
    const std::string_view t(text);
    if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-')
        throw std::invalid_argument("not a GUID");
    // The text position of each stored byte.
    constexpr std::size_t kFrom[16] = {6, 4, 2, 0, 11, 9, 16, 14, 19, 21, 24, 26, 28, 30, 32, 34};
    Guid guid{text, {}};
    for (std::size_t i = 0; i < 16; ++i) guid.bytes[i] = detail::HexByte(t, kFrom[i]);
    return guid;
}

// True if the 16 bytes at `at` are `guid`. Two 8-byte loads a side, not a
// call to memcmp: the parser asks this of every object against every kind.
inline bool GuidAt(const std::uint8_t* at, const Guid& guid) {
    std::uint64_t stored[2], wanted[2];
    std::memcpy(stored, at, 16);
    std::memcpy(wanted, guid.bytes, 16);
    return ((stored[0] ^ wanted[0]) | (stored[1] ^ wanted[1])) == 0;
}

// Top-level objects of the file.
inline constexpr Guid kHeaderObject = FromText("75B22630-668E-11CF-A6D9-00AA0062CE6C");
inline constexpr Guid kDataObject = FromText("75B22636-668E-11CF-A6D9-00AA0062CE6C");
inline constexpr Guid kSimpleIndexObject = FromText("33000890-E5B1-11CF-89F4-00A0C90349CB");

// Objects in the Header Object.
inline constexpr Guid kFilePropertiesObject = FromText("8CABDCA1-A947-11CF-8EE4-00C00C205365");
inline constexpr Guid kStreamPropertiesObject = FromText("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
inline constexpr Guid kHeaderExtensionObject = FromText("5FBF03B5-A92E-11CF-8EE3-00C00C205365");
inline constexpr Guid kContentDescriptionObject =
    FromText("75B22633-668E-11CF-A6D9-00AA0062CE6C");
inline constexpr Guid kExtendedContentDescriptionObject =
    FromText("D2D0A440-E307-11D2-97F0-00A0C95EA850");
inline constexpr Guid kContentEncryptionObject = FromText("2211B3FB-BD23-11D2-B4B7-00A0C955FC6E");
inline constexpr Guid kExtendedContentEncryptionObject =
    FromText("298AE614-2622-4C17-B935-DAE07EE9289C");
inline constexpr Guid kDigitalSignatureObject = FromText("2211B3FC-BD23-11D2-B4B7-00A0C955FC6E");
// Beside the protection objects, but no mark of a protected file.
inline constexpr Guid kContentBrandingObject = FromText("2211B3FA-BD23-11D2-B4B7-00A0C955FC6E");
// At the top level and inside the Header Extension.
inline constexpr Guid kPaddingObject = FromText("1806D474-CADF-4509-A4BA-9AABCB96AAE8");

// Objects inside the Header Extension.
inline constexpr Guid kMetadataObject = FromText("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA");
inline constexpr Guid kMetadataLibraryObject = FromText("44231C94-9498-49D1-A141-1D134E457054");
inline constexpr Guid kLanguageListObject = FromText("7C4346A9-EFE0-4BFC-B229-393EDE415C85");
inline constexpr Guid kAdvancedContentEncryptionObject =
    FromText("43058533-6981-49E6-9B74-AD12CB86D58C");
inline constexpr Guid kCompatibilityObject = FromText("26F18B5D-4584-47EC-9F5F-0E651F0452C9");

// Fields that hold a GUID.
// The Header Extension's Reserved Field 1.
inline constexpr Guid kHeaderExtensionReserved1 = FromText("ABD3D211-A9BA-11CF-8EE6-00C00C205365");
// Stream Properties: the Stream Type of an audio stream, and the Error
// Correction Type "none".
inline constexpr Guid kAudioMediaStream = FromText("F8699E40-5B4D-11CF-A8FD-00805F5C442B");
inline constexpr Guid kNoErrorCorrection = FromText("20FB5700-5B55-11CF-A8FD-00805F5C442B");

namespace detail {
constexpr bool StoredAs(const Guid& guid, const std::uint8_t (&bytes)[16]) {
    for (std::size_t i = 0; i < 16; ++i)
        if (guid.bytes[i] != bytes[i]) return false;
    return true;
}
} // namespace detail

// The conversion, against the bytes a file holds for this GUID.
static_assert(detail::StoredAs(kMetadataLibraryObject, {0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1,
                                                        0x49, 0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45,
                                                        0x70, 0x54}));

} // namespace asf_guids
