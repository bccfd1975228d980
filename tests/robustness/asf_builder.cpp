#include "asf_builder.h"

#include <cstring>

namespace asf {

// On-disk GUID bytes (the ASF spec's GUIDs in the Windows GUID layout).
const Guid kHeader = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const Guid kData = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                    0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const Guid kFileProperties = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                              0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const Guid kStreamProperties = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const Guid kHeaderExtension = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                               0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const Guid kReserved1 = {0x11, 0xD2, 0xD3, 0xAB, 0xBA, 0xA9, 0xCF, 0x11,
                         0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const Guid kContentDescription = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                  0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const Guid kExtendedContentDescription = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                          0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
const Guid kMetadata = {0xEA, 0xCB, 0xF8, 0xC5, 0xAF, 0x5B, 0x77, 0x48,
                        0x84, 0x67, 0xAA, 0x8C, 0x44, 0xFA, 0x4C, 0xCA};
const Guid kMetadataLibrary = {0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1, 0x49,
                               0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54};
const Guid kLanguageList = {0xA9, 0x46, 0x43, 0x7C, 0xE0, 0xEF, 0xFC, 0x4B,
                            0xB2, 0x29, 0x39, 0x3E, 0xDE, 0x41, 0x5C, 0x85};
const Guid kPadding = {0x74, 0xD4, 0x06, 0x18, 0xDF, 0xCA, 0x09, 0x45,
                       0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8};
const Guid kSimpleIndex = {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11,
                           0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};

namespace {

const Guid kAudioMedia = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                          0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
const Guid kNoErrorCorrection = {0x00, 0x57, 0xFB, 0x20, 0x55, 0x5B, 0xCF, 0x11,
                                 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
const Guid kFileId = {0x5A, 0x11, 0xE5, 0x70, 0x0F, 0x1D, 0x4B, 0x42,
                      0x9C, 0x6E, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};

void PutGuid(Bytes& out, const Guid& guid) { out.insert(out.end(), guid, guid + 16); }

} // namespace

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
        lengths[i] = std::uint16_t(text.size());
        Append(payload, text);
    }
    return ContentDescriptionRaw(lengths, payload);
}

Bytes ContentDescriptionRaw(const std::uint16_t (&lengths)[5], const Bytes& payload) {
    Bytes body;
    for (std::uint16_t length : lengths) PutWord(body, length);
    Append(body, payload);
    return Object(kContentDescription, body);
}

Bytes ExtendedContentDescription(const std::vector<Descriptor>& descriptors,
                                 std::optional<std::uint16_t> count) {
    Bytes body;
    PutWord(body, count.value_or(std::uint16_t(descriptors.size())));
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
    PutDword(body, dataSize.value_or(std::uint32_t(children.size())));
    Append(body, children);
    return Object(kHeaderExtension, body);
}

Bytes Padding(std::size_t bodyBytes) { return Object(kPadding, Bytes(bodyBytes, 0)); }

Bytes FileProperties(std::uint64_t fileSize, std::uint32_t flags) {
    Bytes body;
    PutGuid(body, kFileId);
    PutQword(body, fileSize);
    PutQword(body, 0);          // creation date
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
    const std::size_t fp = Find(out, kFileProperties);
    if (!keepFileSize && fp != std::string::npos) PokeQword(out, fp + 40, out.size());
    return out;
}

Bytes TypicalFile(std::size_t padding) {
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
    for (std::size_t at = from; at + 24 <= file.size(); ++at)
        if (std::memcmp(&file[at], guid, 16) == 0) return at;
    return std::string::npos;
}

void PokeQword(Bytes& file, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) file.at(at + i) = std::uint8_t(v >> (8 * i));
}
void PokeDword(Bytes& file, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file.at(at + i) = std::uint8_t(v >> (8 * i));
}
void PokeWord(Bytes& file, std::size_t at, std::uint16_t v) {
    for (int i = 0; i < 2; ++i) file.at(at + i) = std::uint8_t(v >> (8 * i));
}

} // namespace asf
