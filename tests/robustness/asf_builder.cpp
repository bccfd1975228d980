/*
 * Assembles ASF objects in memory as byte vectors, from the inside out: a body is built field by
 * field, Object puts GUID and size in front of it, and the result becomes a child of a header or a
 * part of a file. Where a caller overrides a size, count or length, only that field changes, not
 * the bytes that follow it. File joins header and data and then patches in the total length, which
 * is known only at that point. Find locates an object in finished bytes, and the Poke functions
 * overwrite fields there without changing the length.
 */
#include "asf_builder.h"

#include <cstring>

#include <asf_guids.h>

namespace asf {

// These are references to the arrays inside the asf_guids constants, not copies, so there is one
// set of GUID bytes to keep right.
const Guid& kHeader = asf_guids::kHeaderObject.bytes;
const Guid& kData = asf_guids::kDataObject.bytes;
const Guid& kFileProperties = asf_guids::kFilePropertiesObject.bytes;
const Guid& kStreamProperties = asf_guids::kStreamPropertiesObject.bytes;
const Guid& kHeaderExtension = asf_guids::kHeaderExtensionObject.bytes;
const Guid& kReserved1 = asf_guids::kHeaderExtensionReserved1.bytes;
const Guid& kContentDescription = asf_guids::kContentDescriptionObject.bytes;
const Guid& kExtendedContentDescription = asf_guids::kExtendedContentDescriptionObject.bytes;
const Guid& kMetadata = asf_guids::kMetadataObject.bytes;
const Guid& kMetadataLibrary = asf_guids::kMetadataLibraryObject.bytes;
const Guid& kLanguageList = asf_guids::kLanguageListObject.bytes;
const Guid& kPadding = asf_guids::kPaddingObject.bytes;
const Guid& kSimpleIndex = asf_guids::kSimpleIndexObject.bytes;

namespace {

const Guid& kAudioMedia = asf_guids::kAudioMediaStream.bytes;
const Guid& kNoErrorCorrection = asf_guids::kNoErrorCorrection.bytes;
// FileProperties and DataObject both write this ID, so the two objects of one file agree on it.
constexpr asf_guids::Guid kFileIdGuid = asf_guids::FromText("70E5115A-1D0F-424B-9C6E-0123456789AB");
const Guid& kFileId = kFileIdGuid.bytes;

void PutGuid(Bytes& out, const Guid& guid) { out.insert(out.end(), guid, guid + 16); }

} // namespace

// Low byte first whatever the host's byte order: 0x0161 becomes 61 01. PutDword and PutQword send
// their low half first and so inherit this order.
void PutWord(Bytes& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void PutDword(Bytes& out, std::uint32_t v) {
    PutWord(out, std::uint16_t(v));
    PutWord(out, std::uint16_t(v >> 16));
}
void PutQword(Bytes& out, std::uint64_t v) {
    PutDword(out, std::uint32_t(v));
    PutDword(out, std::uint32_t(v >> 32));
}
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes Utf16(const std::u16string& text, bool nul) {
    Bytes out;
    for (char16_t unit : text) PutWord(out, unit);
    if (nul) PutWord(out, 0);
    return out;
}

Bytes Object(const Guid& guid, const Bytes& body, std::optional<std::uint64_t> size) {
    Bytes out;
    PutGuid(out, guid);
    // The 24 covers the GUID (16) and this field itself (8), so an empty body gives size 24.
    PutQword(out, size.value_or(24 + body.size()));
    Append(out, body);
    return out;
}

Bytes ContentDescription(const std::u16string& title, const std::u16string& author,
                         const std::u16string& copyright, const std::u16string& description,
                         const std::u16string& rating) {
    const std::u16string* fields[5] = {&title, &author, &copyright, &description, &rating};
    std::uint16_t lengths[5];
    Bytes payload;
    for (int i = 0; i < 5; ++i) {
        // An empty field is written as length 0, as writers do.
        const Bytes text = fields[i]->empty() ? Bytes{} : Utf16(*fields[i]);
        // Lengths count bytes, NUL included: u"Someone" gives 16. The field has 16 bits, so a text
        // with its NUL must stay under 65536 bytes for length and payload to match.
        lengths[i] = std::uint16_t(text.size());
        Append(payload, text);
    }
    return ContentDescriptionRaw(lengths, payload);
}

Bytes ContentDescriptionRaw(const std::uint16_t (&lengths)[5], const Bytes& payload) {
    Bytes body;
    // The lengths stand together ahead of the texts, so a reader finds the third text by adding up
    // the first two lengths; one wrong length shifts every later text.
    for (std::uint16_t length : lengths) PutWord(body, length);
    Append(body, payload);
    return Object(kContentDescription, body);
}

Bytes ExtendedContentDescription(const std::vector<Descriptor>& descriptors,
                                 std::optional<std::uint16_t> count) {
    Bytes body;
    PutWord(body, count.value_or(std::uint16_t(descriptors.size())));
    // Each record follows its own name and value lengths with no padding between. IsVBR in
    // TypicalFile takes 2 + 12 + 2 + 2 + 4 = 22 bytes.
    for (const Descriptor& d : descriptors) {
        const Bytes name = Utf16(d.name);
        PutWord(body, std::uint16_t(name.size()));
        Append(body, name);
        PutWord(body, d.type);
        PutWord(body, std::uint16_t(d.value.size()));
        Append(body, d.value);
    }
    return Object(kExtendedContentDescription, body);
}

Bytes MetadataRecords(const Guid& guid, const std::vector<Record>& records) {
    Bytes body;
    PutWord(body, std::uint16_t(records.size()));
    // Unlike the descriptors above, a record starts with 12 fixed bytes, and name and value follow
    // together at the end. The value length here has 32 bits, not 16.
    for (const Record& r : records) {
        const Bytes name = Utf16(r.name);
        PutWord(body, r.language);
        PutWord(body, r.stream);
        PutWord(body, std::uint16_t(name.size()));
        PutWord(body, r.type);
        PutDword(body, std::uint32_t(r.value.size()));
        Append(body, name);
        Append(body, r.value);
    }
    return Object(guid, body);
}

Bytes HeaderExtension(const Bytes& children, std::optional<std::uint32_t> dataSize) {
    Bytes body;
    PutGuid(body, kReserved1);
    PutWord(body, 6);
    // Data Size counts the children alone, not the 22 body bytes up to them: without children it
    // is 0 and the object is 46 bytes long.
    PutDword(body, dataSize.value_or(std::uint32_t(children.size())));
    Append(body, children);
    return Object(kHeaderExtension, body);
}

Bytes Padding(std::size_t bodyBytes) { return Object(kPadding, Bytes(bodyBytes, 0)); }

Bytes FileProperties(std::uint64_t fileSize, std::uint32_t flags) {
    Bytes body;
    PutGuid(body, kFileId);
    // This field lies 40 bytes into the object: 24 of GUID and size, then the 16-byte file ID.
    // File patches it at that offset, so nothing may be inserted ahead of it.
    PutQword(body, fileSize);
    PutQword(body, 0);          // creation date
    // The packet count here and the packet sizes below match DataObject's defaults, 4 packets of
    // 64 bytes, which File uses.
    PutQword(body, 4);          // data packets
    PutQword(body, 10'000'000); // play duration
    PutQword(body, 10'000'000); // send duration
    PutQword(body, 0);          // preroll
    PutDword(body, flags);
    PutDword(body, 64); // min packet size
    PutDword(body, 64); // max packet size
    PutDword(body, 32000);
    return Object(kFileProperties, body);
}

Bytes StreamProperties() {
    Bytes format; // WAVEFORMATEX
    PutWord(format, 0x0161);
    PutWord(format, 1);
    PutDword(format, 8000);
    PutDword(format, 3000);
    PutWord(format, 64);
    PutWord(format, 16);
    // No extra format bytes follow, so the format is 18 bytes and the whole object 24 + 54 + 18 =
    // 96.
    PutWord(format, 0);
    Bytes body;
    PutGuid(body, kAudioMedia);
    PutGuid(body, kNoErrorCorrection);
    PutQword(body, 0);
    PutDword(body, std::uint32_t(format.size()));
    PutDword(body, 0);
    PutWord(body, 1); // stream 1
    PutDword(body, 0);
    Append(body, format);
    return Object(kStreamProperties, body);
}

Bytes Header(const std::vector<Bytes>& children, std::optional<std::uint32_t> count,
             std::optional<std::uint64_t> size, std::uint8_t reserved2) {
    Bytes body;
    for (const Bytes& child : children) Append(body, child);
    Bytes out;
    PutGuid(out, kHeader);
    // The 30 is GUID 16, size 8, count 4 and the two single bytes below.
    PutQword(out, size.value_or(30 + body.size()));
    PutDword(out, count.value_or(std::uint32_t(children.size())));
    out.push_back(1);
    out.push_back(reserved2);
    Append(out, body);
    return out;
}

Bytes DataObject(std::uint32_t packets, std::uint32_t packetSize) {
    Bytes body;
    PutGuid(body, kFileId);
    PutQword(body, packets);
    PutWord(body, 0x0101);
    for (std::uint32_t i = 0; i < packets * packetSize; ++i) body.push_back(std::uint8_t(i * 7 + 3));
    return Object(kData, body);
}

Bytes File(const std::vector<Bytes>& headerChildren, bool keepFileSize) {
    Bytes out = Header(headerChildren);
    Append(out, DataObject());
    // In a TypicalFile the match is at 30, right behind the Header's fixed fields, so the length
    // goes to offset 70. A header without File Properties is left unpatched.
    const std::size_t fp = Find(out, kFileProperties);
    if (!keepFileSize && fp != std::string::npos) PokeQword(out, fp + 40, out.size());
    return out;
}

Bytes TypicalFile(std::size_t padding) {
    // With padding 0 the Header Extension gets no child at all, not an empty Padding object;
    // otherwise it grows by `padding` + 24 bytes. Without padding the header is 486 bytes and the
    // file 792.
    return File({FileProperties(), StreamProperties(),
                 HeaderExtension(padding ? Padding(padding) : Bytes{}),
                 ContentDescription(kFullWidthTitle, u"Someone"),
                 ExtendedContentDescription({
                     {u"WM/AlbumTitle", 0, Utf16(kFullWidthAlbum)},
                     {u"WM/AlbumArtist", 0, Utf16(kFullWidthArtist)},
                     {u"IsVBR", 2, {1, 0, 0, 0}},
                 })});
}

std::size_t Find(const Bytes& file, const Guid& guid, std::size_t from) {
    // Tries every byte offset instead of stepping from object to object, so it also finds objects
    // nested in the Header Extension, and would match equal bytes inside a payload.
    for (std::size_t at = from; at + 24 <= file.size(); ++at)
        if (std::memcmp(&file[at], guid, 16) == 0) return at;
    return std::string::npos;
}

void PokeQword(Bytes& file, std::size_t at, std::uint64_t v) {
    // at() throws std::out_of_range beyond the end, so a poke cannot lengthen the file.
    for (int i = 0; i < 8; ++i) file.at(at + i) = std::uint8_t(v >> (8 * i));
}
void PokeDword(Bytes& file, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file.at(at + i) = std::uint8_t(v >> (8 * i));
}
void PokeWord(Bytes& file, std::size_t at, std::uint16_t v) {
    for (int i = 0; i < 2; ++i) file.at(at + i) = std::uint8_t(v >> (8 * i));
}

} // namespace asf
