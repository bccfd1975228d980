#include "asf_header.h"

#include "asf_bytes.h"
#include <asf_guids.h>
#include "asf_limits.h"
#include "metadata_editor.h"

namespace wmeditor {

void AsfHeader::Clear() {
    headerSize = 0;
    objects.clear();
    attributes.clear();
    fileProperties = contentDescription = extendedContent = headerExtension = metadataLibrary = -1;
    fileSizeOffset = 0;
    broadcast = false;
}

namespace {

// Smallest ECD descriptor: name length, type and value length, with both empty.
constexpr std::size_t kMinDescriptorBytes = 6;
// Smallest Metadata / Metadata Library record: its five fixed fields.
constexpr std::size_t kMinRecordBytes = 12;

ObjectKind Classify(const std::uint8_t* guid, bool topLevel) {
    using namespace asf_guids;
    if (GuidAt(guid, kPaddingObject)) return ObjectKind::Padding;
    if (topLevel) {
        if (GuidAt(guid, kFilePropertiesObject)) return ObjectKind::FileProperties;
        if (GuidAt(guid, kContentDescriptionObject)) return ObjectKind::ContentDescription;
        if (GuidAt(guid, kExtendedContentDescriptionObject))
            return ObjectKind::ExtendedContentDescription;
        if (GuidAt(guid, kHeaderExtensionObject)) return ObjectKind::HeaderExtension;
    } else {
        if (GuidAt(guid, kMetadataObject)) return ObjectKind::Metadata;
        if (GuidAt(guid, kMetadataLibraryObject)) return ObjectKind::MetadataLibrary;
    }
    return ObjectKind::Other;
}

class Parser {
public:
    Parser(const std::uint8_t* bytes, AsfHeader* out) : bytes_(bytes), out_(out) {}

    // The children of [begin, end) must tile it exactly.
    HRESULT WalkChildren(std::size_t begin, std::size_t end, std::int32_t parent,
                         std::uint32_t* count) {
        std::size_t at = begin;
        *count = 0;
        while (at < end) {
            if (end - at < kObjectHeaderBytes) return WMED_E_DAMAGED;
            const std::uint64_t size = LoadU64(bytes_ + at + 16);
            if (size < kObjectHeaderBytes || size > end - at) return WMED_E_DAMAGED;
            if (out_->objects.size() >= kMaxObjects) return WMED_E_LIMIT;
            const ObjectKind kind = Classify(bytes_ + at, parent < 0);
            const auto index = static_cast<std::int32_t>(out_->objects.size());
            out_->objects.push_back({kind, parent, at, static_cast<std::size_t>(size)});
            ++*count;
            if (kind == ObjectKind::HeaderExtension) {
                const HRESULT hr = ParseHeaderExtension(index);
                if (FAILED(hr)) return hr;
            }
            at += static_cast<std::size_t>(size);
        }
        return S_OK;
    }

    HRESULT ParseAttributes() {
        for (std::size_t i = 0; i < out_->objects.size(); ++i) {
            const AsfObject& object = out_->objects[i];
            const auto index = static_cast<std::uint32_t>(i);
            HRESULT hr = S_OK;
            switch (object.kind) {
            case ObjectKind::ContentDescription:
                hr = ParseContentDescription(object, index);
                break;
            case ObjectKind::ExtendedContentDescription:
                hr = ParseExtendedContent(object, index);
                break;
            case ObjectKind::Metadata:
                hr = ParseRecords(object, index, AttributeSource::Metadata);
                break;
            case ObjectKind::MetadataLibrary:
                hr = ParseRecords(object, index, AttributeSource::MetadataLibrary);
                break;
            default:
                break;
            }
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }

private:
    HRESULT ParseHeaderExtension(std::int32_t index) {
        const AsfObject object = out_->objects[static_cast<std::size_t>(index)];
        if (object.size < kHeaderExtensionFixedBytes) return WMED_E_DAMAGED;
        if (!asf_guids::GuidAt(bytes_ + object.offset + 24, asf_guids::kHeaderExtensionReserved1))
            return WMED_E_DAMAGED;
        const std::uint32_t dataSize = LoadU32(bytes_ + object.offset + kHeaderExtensionDataSizeAt);
        if (dataSize != object.size - kHeaderExtensionFixedBytes) return WMED_E_DAMAGED;
        std::uint32_t children = 0;
        return WalkChildren(object.offset + kHeaderExtensionFixedBytes, object.offset + object.size,
                            index, &children);
    }

    // Descriptors and records only: the Content Description fields do not count.
    HRESULT CountAttributes(std::uint16_t count, std::size_t available, std::size_t minimum) {
        if (static_cast<std::size_t>(count) * minimum > available) return WMED_E_DAMAGED;
        if (records_ + count > kMaxAttributes) return WMED_E_LIMIT;
        records_ += count;
        return S_OK;
    }

    HRESULT ParseContentDescription(const AsfObject& object, std::uint32_t index) {
        if (object.size < kContentDescriptionFixedBytes) return WMED_E_DAMAGED;
        const std::size_t lengths = object.offset + kObjectHeaderBytes;
        std::size_t value = object.offset + kContentDescriptionFixedBytes;
        const std::size_t end = object.offset + object.size;
        for (int field = 0; field < kContentDescriptionFields; ++field) {
            const std::size_t lengthAt = lengths + 2 * static_cast<std::size_t>(field);
            const std::uint16_t length = LoadU16(bytes_ + lengthAt);
            if (length > end - value) return WMED_E_DAMAGED;
            AsfAttribute a{};
            a.source = AttributeSource::ContentDescription;
            a.object = index;
            a.field = static_cast<std::uint32_t>(field);
            a.recordOffset = lengthAt;
            a.valueOffset = value;
            a.valueLength = length;
            out_->attributes.push_back(a);
            value += length;
        }
        return S_OK;
    }

    HRESULT ParseExtendedContent(const AsfObject& object, std::uint32_t index) {
        ByteCursor cursor(bytes_, object.offset + kObjectHeaderBytes, object.offset + object.size);
        std::uint16_t count = 0;
        if (!cursor.ReadU16(&count)) return WMED_E_DAMAGED;
        HRESULT hr = CountAttributes(count, cursor.remaining(), kMinDescriptorBytes);
        if (FAILED(hr)) return hr;
        for (std::uint16_t i = 0; i < count; ++i) {
            AsfAttribute a{};
            a.source = AttributeSource::ExtendedContentDescription;
            a.object = index;
            a.field = i;
            a.recordOffset = cursor.position();
            std::uint16_t valueLength = 0;
            if (!cursor.ReadU16(&a.nameLength)) return WMED_E_DAMAGED;
            a.nameOffset = cursor.position();
            if (!cursor.Skip(a.nameLength) || !cursor.ReadU16(&a.storageType) ||
                !cursor.ReadU16(&valueLength))
                return WMED_E_DAMAGED;
            a.valueOffset = cursor.position();
            a.valueLength = valueLength;
            if (!cursor.Skip(valueLength)) return WMED_E_DAMAGED;
            out_->attributes.push_back(a);
        }
        return S_OK;
    }

    HRESULT ParseRecords(const AsfObject& object, std::uint32_t index, AttributeSource source) {
        ByteCursor cursor(bytes_, object.offset + kObjectHeaderBytes, object.offset + object.size);
        std::uint16_t count = 0;
        if (!cursor.ReadU16(&count)) return WMED_E_DAMAGED;
        HRESULT hr = CountAttributes(count, cursor.remaining(), kMinRecordBytes);
        if (FAILED(hr)) return hr;
        for (std::uint16_t i = 0; i < count; ++i) {
            AsfAttribute a{};
            a.source = source;
            a.object = index;
            a.field = i;
            a.recordOffset = cursor.position();
            if (!cursor.ReadU16(&a.language) || !cursor.ReadU16(&a.stream) ||
                !cursor.ReadU16(&a.nameLength) || !cursor.ReadU16(&a.storageType) ||
                !cursor.ReadU32(&a.valueLength))
                return WMED_E_DAMAGED;
            if (source == AttributeSource::Metadata) a.language = 0; // a reserved field there
            a.nameOffset = cursor.position();
            if (!cursor.Skip(a.nameLength)) return WMED_E_DAMAGED;
            a.valueOffset = cursor.position();
            if (!cursor.Skip(a.valueLength)) return WMED_E_DAMAGED;
            out_->attributes.push_back(a);
        }
        return S_OK;
    }

    const std::uint8_t* bytes_;
    AsfHeader* out_;
    std::size_t records_ = 0;
};

void NoteFirstObjects(AsfHeader* out) {
    for (std::size_t i = 0; i < out->objects.size(); ++i) {
        const AsfObject& object = out->objects[i];
        const auto index = static_cast<std::int32_t>(i);
        auto first = [&](std::int32_t& slot) {
            if (slot < 0) slot = index;
        };
        switch (object.kind) {
        case ObjectKind::ContentDescription: first(out->contentDescription); break;
        case ObjectKind::ExtendedContentDescription: first(out->extendedContent); break;
        case ObjectKind::HeaderExtension: first(out->headerExtension); break;
        case ObjectKind::MetadataLibrary:
            if (object.parent == out->headerExtension) first(out->metadataLibrary);
            break;
        default: break;
        }
    }
}

} // namespace

HRESULT ParseHeader(const std::uint8_t* bytes, std::size_t size, std::uint64_t fileSize,
                    AsfHeader* out) {
    out->Clear();
    if (size > fileSize) return E_INVALIDARG;
    if (size < 16 || !asf_guids::GuidAt(bytes, asf_guids::kHeaderObject)) return WMED_E_NOT_ASF;
    if (size < kHeaderObjectFixedBytes) return WMED_E_DAMAGED;

    const std::uint64_t headerSize = LoadU64(bytes + 16);
    const std::uint32_t declaredChildren = LoadU32(bytes + 24);
    if (bytes[29] != 0x02) return WMED_E_DAMAGED;
    if (headerSize < kHeaderObjectFixedBytes || headerSize > fileSize) return WMED_E_DAMAGED;
    if (headerSize > kMaxHeaderBytes) return WMED_E_LIMIT;
    if (headerSize > size) return WMED_E_DAMAGED;
    // The Data Object follows the header at once.
    if (!FitsIn(headerSize, 16, fileSize)) return WMED_E_DAMAGED;
    if (FitsIn(headerSize, 16, size) &&
        !asf_guids::GuidAt(bytes + headerSize, asf_guids::kDataObject))
        return WMED_E_DAMAGED;

    out->headerSize = static_cast<std::size_t>(headerSize);
    Parser parser(bytes, out);
    std::uint32_t children = 0;
    HRESULT hr = parser.WalkChildren(kHeaderObjectFixedBytes, out->headerSize, -1, &children);
    if (FAILED(hr)) return hr;
    if (children != declaredChildren) return WMED_E_DAMAGED;

    for (std::size_t i = 0; i < out->objects.size(); ++i) {
        const AsfObject& object = out->objects[i];
        if (object.kind != ObjectKind::FileProperties) continue;
        if (out->fileProperties >= 0 || object.size < kFilePropertiesMinBytes)
            return WMED_E_DAMAGED;
        out->fileProperties = static_cast<std::int32_t>(i);
        out->fileSizeOffset = object.offset + kFilePropertiesFileSizeAt;
        out->broadcast = (LoadU32(bytes + object.offset + kFilePropertiesFlagsAt) & 1) != 0;
    }
    if (out->fileProperties < 0) return WMED_E_DAMAGED;

    hr = parser.ParseAttributes();
    if (FAILED(hr)) return hr;
    NoteFirstObjects(out);
    return S_OK;
}

} // namespace wmeditor
