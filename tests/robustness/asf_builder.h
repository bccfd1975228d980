// Builds ASF files byte by byte for the robustness tests, so that each case can
// put any size, count or length exactly where the fault it names lives. The
// layout follows the ASF spec: every object is GUID, QWORD size, body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace asf {

using Bytes = std::vector<std::uint8_t>;
using Guid = std::uint8_t[16];

extern const Guid &kHeader, &kData, &kFileProperties, &kStreamProperties, &kHeaderExtension,
    &kReserved1, &kContentDescription, &kExtendedContentDescription, &kMetadata,
    &kMetadataLibrary, &kLanguageList, &kPadding, &kSimpleIndex;

void PutWord(Bytes& out, std::uint16_t v);
void PutDword(Bytes& out, std::uint32_t v);
void PutQword(Bytes& out, std::uint64_t v);
void Append(Bytes& out, const Bytes& more);
// UTF-16LE bytes of the text, with a terminating NUL unless `nul` is false.
Bytes Utf16(const std::u16string& text, bool nul = true);

// An object whose size field is 24 + the body's length, or `size` if given.
Bytes Object(const Guid& guid, const Bytes& body, std::optional<std::uint64_t> size = {});

// The five Content Description fields; each string gets its NUL.
Bytes ContentDescription(const std::u16string& title, const std::u16string& author = u"",
                         const std::u16string& copyright = u"",
                         const std::u16string& description = u"",
                         const std::u16string& rating = u"");
// The same object from raw lengths and payload, for lengths that lie.
Bytes ContentDescriptionRaw(const std::uint16_t (&lengths)[5], const Bytes& payload);

struct Descriptor {
    std::u16string name;
    std::uint16_t type; // 0 string, 1 bytes, 2 BOOL, 3 DWORD, 4 QWORD, 5 WORD (6 GUID)
    Bytes value;
};
Bytes ExtendedContentDescription(const std::vector<Descriptor>& descriptors,
                                 std::optional<std::uint16_t> count = {});

struct Record {
    std::uint16_t language = 0; // the Language List index (0 in the Metadata Object)
    std::uint16_t stream = 0;
    std::u16string name;
    std::uint16_t type;
    Bytes value;
};
Bytes MetadataRecords(const Guid& guid, const std::vector<Record>& records);

// The Header Extension: reserved fields, Data Size (or `dataSize`), children.
Bytes HeaderExtension(const Bytes& children, std::optional<std::uint32_t> dataSize = {});
Bytes Padding(std::size_t bodyBytes);
Bytes FileProperties(std::uint64_t fileSize = 0, std::uint32_t flags = 2);
Bytes StreamProperties();

// The Header Object around the children. The count is the number of children
// unless given; the size is 30 + theirs unless given.
Bytes Header(const std::vector<Bytes>& children, std::optional<std::uint32_t> count = {},
             std::optional<std::uint64_t> size = {}, std::uint8_t reserved2 = 2);
// A Data Object with `packets` packets of `packetSize` bytes of a fixed pattern.
Bytes DataObject(std::uint32_t packets = 4, std::uint32_t packetSize = 64);

// A whole file: the header, then the data; File Properties' File Size is set to
// the file's length (unless `keepFileSize`).
Bytes File(const std::vector<Bytes>& headerChildren, bool keepFileSize = false);

// The file most cases start from: File Properties, Stream Properties, a Header
// Extension with `padding` bytes of Padding inside, a Content Description with a
// full-width title, and an ECD with a full-width album title and album artist.
Bytes TypicalFile(std::size_t padding = 0);
inline const std::u16string kFullWidthTitle = u"\uFF34\uFF49\uFF54\uFF4C\uFF45\u3000\uFF11";
inline const std::u16string kFoldedTitle = u"Title 1";
inline const std::u16string kFullWidthAlbum = u"\uFF21\uFF4C\uFF42\uFF55\uFF4D";
inline const std::u16string kFullWidthArtist = u"\uFF21\uFF52\uFF54\uFF49\uFF53\uFF54";

// Finds the first object with this GUID whose size field sits at a plausible
// place: returns the offset of the GUID, or npos.
std::size_t Find(const Bytes& file, const Guid& guid, std::size_t from = 0);
void PokeQword(Bytes& file, std::size_t at, std::uint64_t v);
void PokeDword(Bytes& file, std::size_t at, std::uint32_t v);
void PokeWord(Bytes& file, std::size_t at, std::uint16_t v);

} // namespace asf
