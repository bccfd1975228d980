// ASF files built byte by byte for the tests, independent of the editor's own
// renderer, so that a case can put any size, count or length exactly where it
// wants one: objects (GUID, QWORD size, body), attributes, and whole files with
// a Data Object of patterned media bytes after the header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <asf_guids.h>

namespace asf_guids {
// A GUID in test messages: its text.
inline std::ostream& operator<<(std::ostream& out, const Guid& guid) { return out << guid.text; }
} // namespace asf_guids

namespace asf {

using Bytes = std::vector<std::uint8_t>;
using AsfGuid = asf_guids::Guid;

// An object the editor does not know.
inline constexpr const AsfGuid& kUnknownGuid = asf_guids::kCompatibilityObject;

// Stored data types.
enum : std::uint16_t { kString = 0, kBytes = 1, kBool = 2, kDword = 3, kQword = 4, kWord = 5, kGuid = 6 };

// The stored bytes of a GUID, or of a GUID's text (AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE).
Bytes Guid(const AsfGuid& guid);
Bytes Guid(const char* text);

void Put16(Bytes& out, std::uint16_t v);
void Put32(Bytes& out, std::uint32_t v);
void Put64(Bytes& out, std::uint64_t v);
void Append(Bytes& out, const Bytes& more);
std::uint64_t Get64(const Bytes& bytes, std::size_t at);
std::uint32_t Get32(const Bytes& bytes, std::size_t at);
std::uint16_t Get16(const Bytes& bytes, std::size_t at);
// Overwrites the bytes at `at` (which must be in the file).
void Set64(Bytes& bytes, std::size_t at, std::uint64_t v);
void Set32(Bytes& bytes, std::size_t at, std::uint32_t v);
void Set16(Bytes& bytes, std::size_t at, std::uint16_t v);

// UTF-16LE bytes of the text, with a terminating NUL unless `nul` is false.
Bytes Utf16(const std::u16string& text, bool nul = true);
Bytes Word(std::uint16_t v);
Bytes Dword(std::uint32_t v);
Bytes Qword(std::uint64_t v);

// GUID, Object Size (24 + the body's length, or `size` if given), body.
Bytes Object(const AsfGuid& guid, const Bytes& body, std::optional<std::uint64_t> size = {});
Bytes FileProperties(std::uint64_t fileSize = 0, std::uint32_t flags = 2);
Bytes StreamProperties(); // an audio stream

// The five fields' stored bytes: Title, Author, Copyright, Description, Rating.
Bytes ContentDescription(const Bytes& title, const Bytes& author = {}, const Bytes& copyright = {},
                         const Bytes& description = {}, const Bytes& rating = {});
// The same from texts: each gets its NUL, and an empty one is length 0, as
// writers do.
Bytes ContentDescription(const std::u16string& title, const std::u16string& author = u"",
                         const std::u16string& copyright = u"",
                         const std::u16string& description = u"",
                         const std::u16string& rating = u"");
// The same object from raw lengths and payload, for lengths that lie.
Bytes ContentDescriptionRaw(const std::uint16_t (&lengths)[5], const Bytes& payload);

struct Descriptor {
    std::u16string name;
    std::uint16_t type;
    Bytes value;
};
// The Extended Content Description; its count is the number of descriptors
// unless given.
Bytes ExtendedContent(const std::vector<Descriptor>& descriptors,
                      std::optional<std::uint16_t> count = {});

struct Record {
    std::uint16_t language = 0; // the Language List index (0 in the Metadata Object)
    std::uint16_t stream = 0;
    std::u16string name;
    std::uint16_t type;
    Bytes value;
};
Bytes MetadataRecords(const AsfGuid& guid, const std::vector<Record>& records);
Bytes Metadata(const std::vector<Record>& records);
Bytes MetadataLibrary(const std::vector<Record>& records);

// The Header Extension: reserved fields, Data Size (or `dataSize`), and the
// children's bytes one after the other.
Bytes HeaderExtension(const std::vector<Bytes>& children,
                      std::optional<std::uint32_t> dataSize = {});
Bytes Padding(std::size_t objectSize);       // all zeros
Bytes UnknownObject(std::size_t objectSize); // an unknown GUID, patterned body

// The Header Object around the children. The count is the number of children
// unless given; the size is 30 + theirs unless given.
Bytes Header(const std::vector<Bytes>& children, std::optional<std::uint32_t> count = {},
             std::optional<std::uint64_t> size = {}, std::uint8_t reserved2 = 2);
// A Data Object holding `mediaBytes` patterned bytes.
Bytes DataObject(std::size_t mediaBytes = 256);

// A whole file: the Header Object with a File Properties Object first (unless
// `fileProperties` is false), then `children`; then a Data Object holding
// `mediaBytes` patterned bytes; then `trailer`. With File Properties, File
// Size is the file's length.
struct FilePlan {
    std::vector<Bytes> children;
    std::size_t mediaBytes = 200;
    std::uint32_t flags = 2;
    bool fileProperties = true;
    Bytes trailer;
};
Bytes BuildFile(const FilePlan& plan);

// A file with a Stream Properties Object and the given attribute objects.
Bytes SimpleFile(std::vector<Bytes> children, std::size_t mediaBytes = 200);

// A file of exactly these header children, then the data; the first File
// Properties' File Size is set to the file's length (unless `keepFileSize`).
Bytes File(const std::vector<Bytes>& headerChildren, bool keepFileSize = false);

// The file most robustness cases start from: File Properties, Stream
// Properties, a Header Extension with `padding` body bytes of Padding inside,
// a Content Description with a full-width title, and an ECD with a full-width
// album title and album artist.
Bytes TypicalFile(std::size_t padding = 0);
inline const std::u16string kFullWidthTitle = u"\uFF34\uFF49\uFF54\uFF4C\uFF45\u3000\uFF11";
inline const std::u16string kFoldedTitle = u"Title 1";
inline const std::u16string kFullWidthAlbum = u"\uFF21\uFF4C\uFF42\uFF55\uFF4D";
inline const std::u16string kFullWidthArtist = u"\uFF21\uFF52\uFF54\uFF49\uFF53\uFF54";

std::uint64_t HeaderSize(const Bytes& file);
// The offset of the first object with that GUID among the header's top-level
// children, or 0.
std::size_t FindTopLevel(const Bytes& file, const AsfGuid& guid);
// The offset of the first place from `from` on where the GUID's bytes stand
// with room for a size after them, or npos.
std::size_t Find(const Bytes& file, const AsfGuid& guid, std::size_t from = 0);

} // namespace asf
