// ASF files built byte by byte for the tests.
#include "asf_builder.h"

#include <cstring>
#include <string>

namespace asf {

using asf_guids::kContentDescriptionObject;
using asf_guids::kDataObject;
using asf_guids::kExtendedContentDescriptionObject;
using asf_guids::kFilePropertiesObject;
using asf_guids::kHeaderExtensionObject;
using asf_guids::kHeaderExtensionReserved1;
using asf_guids::kHeaderObject;
using asf_guids::kMetadataLibraryObject;
using asf_guids::kMetadataObject;
using asf_guids::kPaddingObject;
using asf_guids::kStreamPropertiesObject;

namespace {

// The File ID of every built file (File Properties and Data Object).
constexpr AsfGuid kFileId = asf_guids::FromText("70E5115A-1D0F-424B-9C6E-0123456789AB");

// Reads a little-endian number by starting at its highest byte: the bytes 34 12 give 0x12 first,
// then 0x1234. at() throws std::out_of_range when the field runs past the end.
std::uint64_t Get(const Bytes& bytes, std::size_t at, int size) {
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | bytes.at(at + i);
    return v;
}

// Appends the low byte first, so 0x1234 with size 2 becomes 34 12.
void Put(Bytes& out, std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Overwrites in place and never grows the vector; a position past the end throws.
void Set(Bytes& bytes, std::size_t at, std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

Bytes Guid(const AsfGuid& guid) { return Bytes(guid.bytes, guid.bytes + 16); }
Bytes Guid(const char* text) { return Guid(asf_guids::FromText(text)); }

void Put16(Bytes& out, std::uint16_t v) { Put(out, v, 2); }
void Put32(Bytes& out, std::uint32_t v) { Put(out, v, 4); }
void Put64(Bytes& out, std::uint64_t v) { Put(out, v, 8); }
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
std::uint64_t Get64(const Bytes& bytes, std::size_t at) { return Get(bytes, at, 8); }
std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(Get(bytes, at, 4));
}
std::uint16_t Get16(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(Get(bytes, at, 2));
}
void Set64(Bytes& bytes, std::size_t at, std::uint64_t v) { Set(bytes, at, v, 8); }
void Set32(Bytes& bytes, std::size_t at, std::uint32_t v) { Set(bytes, at, v, 4); }
void Set16(Bytes& bytes, std::size_t at, std::uint16_t v) { Set(bytes, at, v, 2); }

// Units are stored one by one, so surrogates, even lone ones, go out unchanged. "A" with its NUL
// becomes 41 00 00 00.
Bytes Utf16(const std::u16string& text, bool nul) {
    Bytes out;
    for (char16_t u : text) Put16(out, u);
    if (nul) Put16(out, 0);
    return out;
}
Bytes Word(std::uint16_t v) {
    Bytes out;
    Put16(out, v);
    return out;
}
Bytes Dword(std::uint32_t v) {
    Bytes out;
    Put32(out, v);
    return out;
}
Bytes Qword(std::uint64_t v) {
    Bytes out;
    Put64(out, v);
    return out;
}

// The 24 is the 16-byte GUID plus the 8-byte size field itself. A given size changes only the
// number written, not the body, so an object can claim more or less than it holds.
Bytes Object(const AsfGuid& guid, const Bytes& body, std::optional<std::uint64_t> size) {
    Bytes out = Guid(guid);
    Put64(out, size.value_or(24 + body.size()));
    Append(out, body);
    return out;
}

// The file size stands 40 bytes into the object, after the 24-byte object header and the 16-byte
// File ID. BuildFile and File patch it at that offset, so nothing may be put before it.
Bytes FileProperties(std::uint64_t fileSize, std::uint32_t flags) {
    Bytes body = Guid(kFileId);
    Put64(body, fileSize);
    Put64(body, 0);          // creation date
    Put64(body, 4);          // data packets
    Put64(body, 10'000'000); // play duration
    Put64(body, 10'000'000); // send duration
    Put64(body, 0);          // preroll
    Put32(body, flags);
    Put32(body, 64); // min packet size
    Put32(body, 64); // max packet size
    Put32(body, 32000);
    return Object(kFilePropertiesObject, body);
}

// The format part is built first because its length, 18 bytes here, is stored before it in the
// body.
Bytes StreamProperties() {
    Bytes format; // WAVEFORMATEX
    Put16(format, 0x0161);
    Put16(format, 1);
    Put32(format, 8000);
    Put32(format, 3000);
    Put16(format, 64);
    Put16(format, 16);
    Put16(format, 0);
    Bytes body = Guid(asf_guids::kAudioMediaStream);
    Append(body, Guid(asf_guids::kNoErrorCorrection));
    Put64(body, 0);
    Put32(body, static_cast<std::uint32_t>(format.size()));
    Put32(body, 0);
    Put16(body, 1); // stream 1
    Put32(body, 0);
    Append(body, format);
    return Object(kStreamPropertiesObject, body);
}

// The object holds the five lengths first and then the texts, so the payload is gathered apart
// while the lengths are noted. Lengths are 16-bit, so a field must stay below 65536 bytes.
Bytes ContentDescription(const Bytes& title, const Bytes& author, const Bytes& copyright,
                         const Bytes& description, const Bytes& rating) {
    std::uint16_t lengths[5];
    Bytes payload;
    int i = 0;
    for (const Bytes* f : {&title, &author, &copyright, &description, &rating}) {
        lengths[i++] = static_cast<std::uint16_t>(f->size());
        Append(payload, *f);
    }
    return ContentDescriptionRaw(lengths, payload);
}

Bytes ContentDescription(const std::u16string& title, const std::u16string& author,
                         const std::u16string& copyright, const std::u16string& description,
                         const std::u16string& rating) {
    auto stored = [](const std::u16string& text) { return text.empty() ? Bytes{} : Utf16(text); };
    return ContentDescription(stored(title), stored(author), stored(copyright),
                              stored(description), stored(rating));
}

Bytes ContentDescriptionRaw(const std::uint16_t (&lengths)[5], const Bytes& payload) {
    Bytes body;
    for (std::uint16_t length : lengths) Put16(body, length);
    Append(body, payload);
    return Object(kContentDescriptionObject, body);
}

// Name lengths count bytes with the NUL: IsVBR is 6 units, so 12 is stored. A given count replaces
// just the number at the front; the descriptors are written in full either way.
Bytes ExtendedContent(const std::vector<Descriptor>& descriptors,
                      std::optional<std::uint16_t> count) {
    Bytes body;
    Put16(body, count.value_or(static_cast<std::uint16_t>(descriptors.size())));
    for (const Descriptor& d : descriptors) {
        const Bytes name = Utf16(d.name);
        Put16(body, static_cast<std::uint16_t>(name.size()));
        Append(body, name);
        Put16(body, d.type);
        Put16(body, static_cast<std::uint16_t>(d.value.size()));
        Append(body, d.value);
    }
    return Object(kExtendedContentDescriptionObject, body);
}

// Unlike in ExtendedContent, both lengths come before the name, and the value's length has 32
// bits. The two metadata objects share this layout and differ in their GUID.
Bytes MetadataRecords(const AsfGuid& guid, const std::vector<Record>& records) {
    Bytes body;
    Put16(body, static_cast<std::uint16_t>(records.size()));
    for (const Record& r : records) {
        const Bytes name = Utf16(r.name);
        Put16(body, r.language);
        Put16(body, r.stream);
        Put16(body, static_cast<std::uint16_t>(name.size()));
        Put16(body, r.type);
        Put32(body, static_cast<std::uint32_t>(r.value.size()));
        Append(body, name);
        Append(body, r.value);
    }
    return Object(guid, body);
}

Bytes Metadata(const std::vector<Record>& records) { return MetadataRecords(kMetadataObject, records); }
Bytes MetadataLibrary(const std::vector<Record>& records) {
    return MetadataRecords(kMetadataLibraryObject, records);
}

// The data size covers the children alone, not the 22 bytes of reserved fields and size before
// them. The first child therefore starts 46 bytes into the object.
Bytes HeaderExtension(const std::vector<Bytes>& children, std::optional<std::uint32_t> dataSize) {
    Bytes data;
    for (const Bytes& c : children) Append(data, c);
    Bytes body = Guid(kHeaderExtensionReserved1);
    Put16(body, 6);
    Put32(body, dataSize.value_or(static_cast<std::uint32_t>(data.size())));
    Append(body, data);
    return Object(kHeaderExtensionObject, body);
}

// objectSize counts the 24-byte object header, so it must be at least 24; a smaller one would wrap
// round to a huge length.
Bytes Padding(std::size_t objectSize) { return Object(kPaddingObject, Bytes(objectSize - 24, 0)); }

// Takes the whole object's size, at least 24, as Padding does. The body runs A5, A4, A7 and so on,
// so lost or moved bytes show up where zeros would not.
Bytes UnknownObject(std::size_t objectSize) {
    Bytes body(objectSize - 24);
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(0xA5 ^ i);
    return Object(kUnknownGuid, body);
}

// Not built with Object, because the count and two reserved bytes follow the size and belong to
// the 30 bytes in front of the children: 16 + 8 + 4 + 1 + 1.
Bytes Header(const std::vector<Bytes>& children, std::optional<std::uint32_t> count,
             std::optional<std::uint64_t> size, std::uint8_t reserved2) {
    Bytes body;
    for (const Bytes& child : children) Append(body, child);
    Bytes out = Guid(kHeaderObject);
    Put64(out, size.value_or(30 + body.size()));
    Put32(out, count.value_or(static_cast<std::uint32_t>(children.size())));
    out.push_back(1);
    out.push_back(reserved2);
    Append(out, body);
    return out;
}

// The File ID is the one FileProperties writes. The media bytes run 3, 10, 17 and so on, and
// repeat only after 251 bytes, so data shifted by a block of 256 does not compare equal.
Bytes DataObject(std::size_t mediaBytes) {
    Bytes body = Guid(kFileId);
    Put64(body, 4); // data packets
    Put16(body, 0x0101);
    for (std::size_t i = 0; i < mediaBytes; ++i)
        body.push_back(static_cast<std::uint8_t>((i * 7 + 3) % 251));
    return Object(kDataObject, body);
}

// File Properties goes in with size 0, as the length is known only once the data and trailer are
// on. The patch at the end relies on it being the first child: 30 bytes of header plus 40 puts the
// field at offset 70.
Bytes BuildFile(const FilePlan& plan) {
    std::vector<Bytes> children;
    if (plan.fileProperties) children.push_back(FileProperties(0, plan.flags));
    children.insert(children.end(), plan.children.begin(), plan.children.end());
    Bytes file = Header(children);
    Append(file, DataObject(plan.mediaBytes));
    Append(file, plan.trailer);
    if (plan.fileProperties) Set64(file, 30 + 40, file.size()); // File Size of the first child
    return file;
}

// The plan's default adds File Properties, so the header holds that, then Stream Properties, then
// the given objects.
Bytes SimpleFile(std::vector<Bytes> children, std::size_t mediaBytes) {
    FilePlan plan;
    plan.children.push_back(StreamProperties());
    plan.children.insert(plan.children.end(), children.begin(), children.end());
    plan.mediaBytes = mediaBytes;
    return BuildFile(plan);
}

// Turns off BuildFile's own File Properties, since the caller's list may bring one anywhere, or
// none. The size is therefore patched by searching for the GUID rather than at a fixed offset.
Bytes File(const std::vector<Bytes>& headerChildren, bool keepFileSize) {
    FilePlan plan;
    plan.children = headerChildren;
    plan.fileProperties = false;
    plan.mediaBytes = 256;
    Bytes file = BuildFile(plan);
    const std::size_t fp = Find(file, kFilePropertiesObject);
    if (!keepFileSize && fp != std::string::npos) Set64(file, fp + 40, file.size());
    return file;
}

// With no padding the extension gets an empty child, which adds no bytes, rather than a Padding
// object with an empty body.
Bytes TypicalFile(std::size_t padding) {
    return File({FileProperties(), StreamProperties(),
                 HeaderExtension({padding ? Padding(24 + padding) : Bytes{}}),
                 ContentDescription(kFullWidthTitle, u"Someone"),
                 ExtendedContent({
                     {u"WM/AlbumTitle", kString, Utf16(kFullWidthAlbum)},
                     {u"WM/AlbumArtist", kString, Utf16(kFullWidthArtist)},
                     {u"IsVBR", kBool, {1, 0, 0, 0}},
                 })});
}

std::uint64_t HeaderSize(const Bytes& file) { return Get64(file, 16); }

// Steps from child to child by their stored sizes, so objects nested in the Header Extension are
// not found. The walk is bounded by the stored header size, which must lie within the file. 0 can
// mean "not found" because the first child starts at 30.
std::size_t FindTopLevel(const Bytes& file, const AsfGuid& guid) {
    const std::size_t end = static_cast<std::size_t>(HeaderSize(file));
    for (std::size_t at = 30; at + 24 <= end;) {
        if (std::memcmp(file.data() + at, guid.bytes, 16) == 0) return at;
        const std::uint64_t size = Get64(file, at + 16);
        // A size below 24 cannot hold its own object header, and a size of 0 would keep the loop
        // in place for ever.
        if (size < 24) break;
        at += static_cast<std::size_t>(size);
    }
    return 0;
}

// Tries every byte offset instead of following sizes, so it also finds nested objects and works
// when sizes lie. A chance match inside a body counts too. Not found is npos here, not 0 as in
// FindTopLevel.
std::size_t Find(const Bytes& file, const AsfGuid& guid, std::size_t from) {
    for (std::size_t at = from; at + 24 <= file.size(); ++at)
        if (std::memcmp(&file[at], guid.bytes, 16) == 0) return at;
    return std::string::npos;
}

} // namespace asf
