// A small ASF writer for the tests, independent of the editor's own renderer:
// GUIDs from their text form, objects, attributes, and a whole file with a
// Data Object of patterned media bytes after the header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace asfbuild {

using Bytes = std::vector<std::uint8_t>;

// Object GUIDs, in text form.
extern const char* const kHeaderGuid;
extern const char* const kDataGuid;
extern const char* const kFilePropertiesGuid;
extern const char* const kStreamPropertiesGuid;
extern const char* const kContentDescriptionGuid;
extern const char* const kExtendedContentGuid;
extern const char* const kHeaderExtensionGuid;
extern const char* const kReserved1Guid;
extern const char* const kPaddingGuid;
extern const char* const kMetadataGuid;
extern const char* const kMetadataLibraryGuid;
extern const char* const kUnknownGuid;

// Stored data types.
enum : std::uint16_t { kString = 0, kBytes = 1, kBool = 2, kDword = 3, kQword = 4, kWord = 5, kGuid = 6 };

Bytes Guid(const char* text); // AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE, stored little-endian
void Put16(Bytes& out, std::uint16_t v);
void Put32(Bytes& out, std::uint32_t v);
void Put64(Bytes& out, std::uint64_t v);
void Append(Bytes& out, const Bytes& more);
std::uint64_t Get64(const Bytes& bytes, std::size_t at);
std::uint32_t Get32(const Bytes& bytes, std::size_t at);
std::uint16_t Get16(const Bytes& bytes, std::size_t at);

Bytes Utf16(const std::u16string& text, bool nul = true);
Bytes Word(std::uint16_t v);
Bytes Dword(std::uint32_t v);
Bytes Qword(std::uint64_t v);

// GUID, Object Size (24 + body), body.
Bytes Object(const char* guid, const Bytes& body);
Bytes FileProperties(std::uint64_t fileSize, std::uint32_t flags = 2);
Bytes StreamProperties();
// The five fields' stored bytes: Title, Author, Copyright, Description, Rating.
Bytes ContentDescription(const Bytes& title, const Bytes& author = {}, const Bytes& copyright = {},
                         const Bytes& description = {}, const Bytes& rating = {});

struct Descriptor {
    std::u16string name;
    std::uint16_t type;
    Bytes value;
};
Bytes ExtendedContent(const std::vector<Descriptor>& descriptors);

struct Record {
    std::uint16_t language;
    std::uint16_t stream;
    std::u16string name;
    std::uint16_t type;
    Bytes value;
};
Bytes Metadata(const std::vector<Record>& records);
Bytes MetadataLibrary(const std::vector<Record>& records);
Bytes HeaderExtension(const std::vector<Bytes>& children);
Bytes Padding(std::size_t objectSize);       // all zeros
Bytes UnknownObject(std::size_t objectSize); // an unknown GUID, patterned body

// A whole file: the Header Object with a File Properties Object first (unless
// `fileProperties` is false), then `children`; then a Data Object holding
// `mediaBytes` patterned bytes; then `trailer`. File Size is the file's length.
struct FileSpec {
    std::vector<Bytes> children;
    std::size_t mediaBytes = 200;
    std::uint32_t flags = 2;
    bool fileProperties = true;
    Bytes trailer;
};
Bytes BuildFile(const FileSpec& spec);

// A file with a Stream Properties Object and the given attribute objects.
Bytes SimpleFile(std::vector<Bytes> children, std::size_t mediaBytes = 200);

std::uint64_t HeaderSize(const Bytes& file);
// The offset of the first object with that GUID among the header's top-level
// children, or 0.
std::size_t FindTopLevel(const Bytes& file, const char* guid);

} // namespace asfbuild
