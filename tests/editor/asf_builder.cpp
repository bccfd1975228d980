/*
 * Builds small ASF files in memory, byte by byte, for tests to work on. The Put functions append
 * little-endian numbers, Object wraps a body in its GUID and size, and the functions named for one
 * kind of object lay out a body and pass it to Object. BuildFile joins such objects into header,
 * data and trailer, and writes the total size in last, when it is known. HeaderSize and
 * FindTopLevel read a finished file back. Sizes and counts are computed from the content, while
 * the media and filler bytes are fixed patterns, so the same input gives the same file.
 */
#include "asf_builder.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <asf_guids.h>

namespace asfbuild {

const char* const kHeaderGuid = asf_guids::kHeaderObject.text;
const char* const kDataGuid = asf_guids::kDataObject.text;
const char* const kFilePropertiesGuid = asf_guids::kFilePropertiesObject.text;
const char* const kStreamPropertiesGuid = asf_guids::kStreamPropertiesObject.text;
const char* const kContentDescriptionGuid = asf_guids::kContentDescriptionObject.text;
const char* const kExtendedContentGuid = asf_guids::kExtendedContentDescriptionObject.text;
const char* const kHeaderExtensionGuid = asf_guids::kHeaderExtensionObject.text;
const char* const kReserved1Guid = asf_guids::kHeaderExtensionReserved1.text;
const char* const kPaddingGuid = asf_guids::kPaddingObject.text;
const char* const kMetadataGuid = asf_guids::kMetadataObject.text;
const char* const kMetadataLibraryGuid = asf_guids::kMetadataLibraryObject.text;
// An object the editor does not know.
const char* const kUnknownGuid = asf_guids::kCompatibilityObject.text;

// The first three groups are stored little-endian and the last eight bytes in the order written:
// "01234567-89AB-CDEF-0123-456789ABCDEF" becomes 67 45 23 01, AB 89, EF CD, 01 23 45 67 89 AB CD
// EF. Text that does not yield all eleven fields throws.
Bytes Guid(const char* text) {
    unsigned a, b, c, d[8];
    if (std::sscanf(text, "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &a, &b, &c, &d[0], &d[1], &d[2],
                    &d[3], &d[4], &d[5], &d[6], &d[7]) != 11)
        throw std::invalid_argument(text);
    Bytes out;
    Put32(out, a);
    Put16(out, static_cast<std::uint16_t>(b));
    Put16(out, static_cast<std::uint16_t>(c));
    for (unsigned x : d) out.push_back(static_cast<std::uint8_t>(x));
    return out;
}

void Put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put64(Bytes& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
// Works from the highest byte down, so the byte at the given offset ends up lowest. The Get
// functions read through at(), so running past the end throws std::out_of_range.
std::uint64_t Get64(const Bytes& bytes, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | bytes.at(at + i);
    return v;
}
std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes.at(at + i);
    return v;
}
std::uint16_t Get16(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

// Writes code units as they come, so a lone surrogate passes through unchanged. The terminator,
// when asked for, counts in the length of the result.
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

Bytes Object(const char* guid, const Bytes& body) {
    Bytes out = Guid(guid);
    // The size covers the whole object: 16 bytes of GUID, 8 of size, then the body. An empty body
    // gives 24.
    Put64(out, 24 + body.size());
    Append(out, body);
    return out;
}

// File Size follows the 24-byte object header and the 16-byte File ID, so it sits at offset 40.
// BuildFile relies on that when it fills the size in.
Bytes FileProperties(std::uint64_t fileSize, std::uint32_t flags) {
    Bytes body = Guid("01234567-89AB-CDEF-0123-456789ABCDEF"); // File ID
    Put64(body, fileSize);
    Put64(body, 0x01D0000000000000ull); // creation date
    Put64(body, 1);                     // data packets
    // Durations count units of 100 nanoseconds, so this is one second.
    Put64(body, 10000000);              // play duration
    Put64(body, 10000000);              // send duration
    Put64(body, 0);                     // preroll
    Put32(body, flags);
    Put32(body, 100); // min packet size
    Put32(body, 100); // max packet size
    Put32(body, 128000);
    return Object(kFilePropertiesGuid, body);
}

// Placeholder bytes 1 to 54, no two alike and none zero, so a shifted or altered byte shows up in
// a comparison. The object is 78 bytes in all.
Bytes StreamProperties() {
    Bytes body(54, 0);
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i + 1);
    return Object(kStreamPropertiesGuid, body);
}

Bytes ContentDescription(const Bytes& title, const Bytes& author, const Bytes& copyright,
                         const Bytes& description, const Bytes& rating) {
    Bytes body;
    // All five lengths come before the first text. They count bytes, not characters, in 16 bits,
    // so a field must not exceed 65535 bytes.
    for (const Bytes* f : {&title, &author, &copyright, &description, &rating})
        Put16(body, static_cast<std::uint16_t>(f->size()));
    for (const Bytes* f : {&title, &author, &copyright, &description, &rating}) Append(body, *f);
    return Object(kContentDescriptionGuid, body);
}

Bytes ExtendedContent(const std::vector<Descriptor>& descriptors) {
    Bytes body;
    Put16(body, static_cast<std::uint16_t>(descriptors.size()));
    // Here each length stands directly before what it measures, and both are 16-bit byte counts.
    for (const Descriptor& d : descriptors) {
        const Bytes name = Utf16(d.name);
        Put16(body, static_cast<std::uint16_t>(name.size()));
        Append(body, name);
        Put16(body, d.type);
        Put16(body, static_cast<std::uint16_t>(d.value.size()));
        Append(body, d.value);
    }
    return Object(kExtendedContentGuid, body);
}

namespace {
// The layout shared by the two metadata objects. Unlike the extended content, a record puts its 12
// bytes of fixed fields first, then name and value together, and the value's length has 32 bits,
// so a value can be larger than 65535 bytes.
Bytes Records(const char* guid, const std::vector<Record>& records) {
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
} // namespace

Bytes Metadata(const std::vector<Record>& records) { return Records(kMetadataGuid, records); }
Bytes MetadataLibrary(const std::vector<Record>& records) {
    return Records(kMetadataLibraryGuid, records);
}

// Children are complete objects, laid end to end. The wrapping takes 24 + 16 + 2 + 4 = 46 bytes,
// which is the size of the object when there are none.
Bytes HeaderExtension(const std::vector<Bytes>& children) {
    Bytes data;
    for (const Bytes& c : children) Append(data, c);
    Bytes body = Guid(kReserved1Guid);
    Put16(body, 6);
    Put32(body, static_cast<std::uint32_t>(data.size()));
    Append(body, data);
    return Object(kHeaderExtensionGuid, body);
}

// The argument is the size of the whole object, not of its filler, and must be at least 24: the
// subtraction is unsigned and would wrap below that.
Bytes Padding(std::size_t objectSize) { return Object(kPaddingGuid, Bytes(objectSize - 24, 0)); }

Bytes UnknownObject(std::size_t objectSize) {
    Bytes body(objectSize - 24);
    // Starts A5 A4 A7 and repeats after 256 bytes, a body easily told from zero padding. As with
    // Padding, objectSize includes the 24-byte object header.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(0xA5 ^ i);
    return Object(kUnknownGuid, body);
}

Bytes BuildFile(const FileSpec& spec) {
    std::vector<Bytes> children;
    if (spec.fileProperties) children.push_back(FileProperties(0, spec.flags));
    children.insert(children.end(), spec.children.begin(), spec.children.end());
    Bytes header = Guid(kHeaderGuid);
    // The header's own part: GUID 16, size 8, child count 4 and the two bytes 01 02. The first
    // child therefore starts at offset 30.
    std::uint64_t size = 30;
    for (const Bytes& c : children) size += c.size();
    Put64(header, size);
    Put32(header, static_cast<std::uint32_t>(children.size()));
    header.push_back(0x01);
    header.push_back(0x02);
    for (const Bytes& c : children) Append(header, c);

    // The same File ID as in FileProperties. With the packet count and the two bytes after it this
    // takes 26 bytes, so the media starts 50 bytes into the data object.
    Bytes data = Guid("01234567-89AB-CDEF-0123-456789ABCDEF");
    Put64(data, 1);
    Put16(data, 0x0101);
    // The pattern runs 3, 10, 17 and repeats only every 251 bytes, so media moved by a power of
    // two does not match itself.
    for (std::size_t i = 0; i < spec.mediaBytes; ++i)
        data.push_back(static_cast<std::uint8_t>((i * 7 + 3) % 251));
    Bytes file = header;
    Append(file, Object(kDataGuid, data));
    Append(file, spec.trailer);
    if (spec.fileProperties) { // File Size at offset 40 of the first child
        Bytes fileSize;
        // Taken after the trailer is appended, so the trailer counts. The 8 bytes are overwritten
        // in place at 30 + 40 = 70, which changes no other size.
        Put64(fileSize, file.size());
        std::memcpy(file.data() + 30 + 40, fileSize.data(), 8);
    }
    return file;
}

Bytes SimpleFile(std::vector<Bytes> children, std::size_t mediaBytes) {
    FileSpec spec;
    // Stream properties go ahead of the caller's children.
    spec.children.push_back(StreamProperties());
    spec.children.insert(spec.children.end(), children.begin(), children.end());
    spec.mediaBytes = mediaBytes;
    return BuildFile(spec);
}

std::uint64_t HeaderSize(const Bytes& file) { return Get64(file, 16); }

// Steps from object to object over the header's direct children and returns the offset of the
// first match. Objects inside a header extension are not searched. 0 means not found, which cannot
// be mistaken for a match, as children start at 30.
std::size_t FindTopLevel(const Bytes& file, const char* guid) {
    const Bytes g = Guid(guid);
    const std::size_t end = static_cast<std::size_t>(HeaderSize(file));
    for (std::size_t at = 30; at + 24 <= end;) {
        if (std::memcmp(file.data() + at, g.data(), 16) == 0) return at;
        const std::uint64_t size = Get64(file, at + 16);
        // A size below 24 cannot hold the object's own header, and a size of 0 would keep the loop
        // on the same spot for ever.
        if (size < 24) break;
        at += static_cast<std::size_t>(size);
    }
    return 0;
}

} // namespace asfbuild
