// The parse of a Header Object into its model, every size checked, and the objects' rules.
#include "asf_header.h"

#include <iterator>

#include <asf_guids.h>

#include "asf_bytes.h"
#include "asf_limits.h"
#include "asf_lookup.h"
#include "asf_records.h"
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

struct ParseState {
    const std::uint8_t* bytes;
    AsfHeader* out;
    std::size_t records = 0; // descriptors and records so far
    std::uint16_t kindsSeen[static_cast<int>(ObjectKind::Protection) + 1] = {}; // objects of each kind so far
};

// A descriptor's or a record's name units without its trailing NULs.
std::uint16_t TrimmedNameUnits(const std::uint8_t* bytes, const AsfAttribute& a) {
    std::uint16_t units = a.nameLength / 2;
    while (units > 0 && LoadU16(bytes + a.nameOffset + 2 * (units - 1u)) == 0) --units;
    return units;
}

// Reads the attributes of one object, `index` in out->objects.
using ReadAttributes = HRESULT (*)(ParseState& state, const AsfObject& object,
                                   std::uint32_t index, AttributeSource source);

HRESULT ReadContentDescription(ParseState& state, const AsfObject& object, std::uint32_t index,
                               AttributeSource source);
HRESULT ReadDescriptors(ParseState& state, const AsfObject& object, std::uint32_t index,
                        AttributeSource source);
HRESULT ReadMetadataRecords(ParseState& state, const AsfObject& object, std::uint32_t index,
                            AttributeSource source);

enum class Placement : std::uint8_t { TopLevel, InExtension, Anywhere };

// What the editor knows of an object. Any other object is ObjectKind::Other,
// and so is a known one found where it may not stand.
struct ObjectRule {
    const asf_guids::Guid* guid;
    ObjectKind kind;
    Placement where;
    ReadAttributes read;            // null: it holds no attributes
    AttributeSource source;         // of its attributes
    std::int32_t AsfHeader::*first; // where the first of its kind is noted, or null
};

constexpr ObjectRule kObjectRules[] = {
    {&asf_guids::kFilePropertiesObject, ObjectKind::FileProperties, Placement::TopLevel, nullptr,
     {}, nullptr},
    {&asf_guids::kContentDescriptionObject, ObjectKind::ContentDescription, Placement::TopLevel,
     ReadContentDescription, AttributeSource::ContentDescription, &AsfHeader::contentDescription},
    {&asf_guids::kExtendedContentDescriptionObject, ObjectKind::ExtendedContentDescription,
     Placement::TopLevel, ReadDescriptors, AttributeSource::ExtendedContentDescription,
     &AsfHeader::extendedContent},
    {&asf_guids::kHeaderExtensionObject, ObjectKind::HeaderExtension, Placement::TopLevel, nullptr,
     {}, &AsfHeader::headerExtension},
    {&asf_guids::kMetadataObject, ObjectKind::Metadata, Placement::InExtension,
     ReadMetadataRecords, AttributeSource::Metadata, nullptr},
    // Only the first Header Extension's is noted.
    {&asf_guids::kMetadataLibraryObject, ObjectKind::MetadataLibrary, Placement::InExtension,
     ReadMetadataRecords, AttributeSource::MetadataLibrary, &AsfHeader::metadataLibrary},
    {&asf_guids::kPaddingObject, ObjectKind::Padding, Placement::Anywhere, nullptr, {}, nullptr},
    {&asf_guids::kDigitalSignatureObject, ObjectKind::Protection, Placement::TopLevel, nullptr, {},
     nullptr},
    {&asf_guids::kContentEncryptionObject, ObjectKind::Protection, Placement::TopLevel, nullptr,
     {}, nullptr},
    {&asf_guids::kExtendedContentEncryptionObject, ObjectKind::Protection, Placement::TopLevel,
     nullptr, {}, nullptr},
    {&asf_guids::kAdvancedContentEncryptionObject, ObjectKind::Protection, Placement::InExtension,
     nullptr, {}, nullptr},
};

// The first 8 bytes of each rule's GUID, as LoadU64 reads them: they differ
// from rule to rule, so an object is compared with these alone until one
// matches.
struct RuleHeads {
    std::uint64_t head[std::size(kObjectRules)];
};
constexpr RuleHeads kRuleHeads = [] {
    RuleHeads heads{};
    for (std::size_t i = 0; i < std::size(kObjectRules); ++i)
        for (int b = 0; b < 8; ++b)
            heads.head[i] |= std::uint64_t{kObjectRules[i].guid->bytes[b]} << (8 * b);
    return heads;
}();

ObjectKind Classify(const std::uint8_t* guid, bool topLevel) {
    const std::uint64_t head = LoadU64(guid);
    for (std::size_t i = 0; i < std::size(kObjectRules); ++i) {
        if (kRuleHeads.head[i] != head) continue;
        const ObjectRule& rule = kObjectRules[i];
        if (!asf_guids::GuidAt(guid, *rule.guid)) continue;
        const bool fits = rule.where == Placement::Anywhere ||
                          (rule.where == Placement::TopLevel) == topLevel;
        return fits ? rule.kind : ObjectKind::Other;
    }
    return ObjectKind::Other;
}

// The rules begin with one for each kind after Other, in the kinds' order;
// the first for Protection stands for all four.
constexpr bool RulesInKindOrder() {
    for (int kind = 1; kind <= static_cast<int>(ObjectKind::Protection); ++kind)
        if (static_cast<int>(kObjectRules[kind - 1].kind) != kind) return false;
    return true;
}
static_assert(RulesInKindOrder());

const ObjectRule* RuleFor(ObjectKind kind) {
    return kind == ObjectKind::Other ? nullptr : &kObjectRules[static_cast<int>(kind) - 1];
}

// Descriptors and records only: the Content Description fields do not count.
HRESULT CountRecords(ParseState& state, std::uint16_t count, std::size_t available,
                     std::size_t minimum) {
    if (static_cast<std::size_t>(count) * minimum > available) return WMED_E_DAMAGED;
    if (state.records + count > kMaxAttributes) return WMED_E_LIMIT;
    state.records += count;
    return S_OK;
}

HRESULT ReadContentDescription(ParseState& state, const AsfObject& object, std::uint32_t index,
                               AttributeSource source) {
    if (object.size < kContentDescriptionFixedBytes) return WMED_E_DAMAGED;
    ByteCursor cursor(state.bytes, object.offset, object.offset + object.size);
    std::size_t value = object.offset + ContentDescriptionLayout::kStringsAt;
    // Each attribute is read in its place in the model: a failed parse leaves
    // the model incomplete, which is never used.
    for (int field = 0; field < kContentDescriptionFields; ++field) {
        AsfAttribute& a = state.out->attributes.emplace_back();
        a.source = source;
        a.object = index;
        a.nameUnits = ContentDescriptionNameUnits(static_cast<std::uint32_t>(field));
        if (!ReadContentDescriptionField(cursor, object.offset, field, &value, &a))
            return WMED_E_DAMAGED;
    }
    return S_OK;
}

// The records of an Extended Content Description, Metadata or Metadata
// Library object, after their count.
template <bool (*ReadRecord)(ByteCursor&, AsfAttribute*), std::size_t kMinRecordBytes>
HRESULT ReadRecords(ParseState& state, const AsfObject& object, std::uint32_t index,
                    AttributeSource source) {
    ByteCursor cursor(state.bytes, object.offset + kRecordCountAt, object.offset + object.size);
    const std::uint16_t count = cursor.U16();
    if (!cursor.ok()) return WMED_E_DAMAGED;
    const HRESULT hr = CountRecords(state, count, cursor.remaining(), kMinRecordBytes);
    if (FAILED(hr)) return hr;
    for (std::uint16_t i = 0; i < count; ++i) {
        AsfAttribute& a = state.out->attributes.emplace_back();
        a.source = source;
        a.object = index;
        a.field = i;
        if (!ReadRecord(cursor, &a)) return WMED_E_DAMAGED;
        a.nameUnits = TrimmedNameUnits(state.bytes, a);
        if (source == AttributeSource::Metadata) a.language = 0; // a reserved field there
    }
    return S_OK;
}

HRESULT ReadDescriptors(ParseState& state, const AsfObject& object, std::uint32_t index,
                        AttributeSource source) {
    return ReadRecords<ReadDescriptor, DescriptorLayout::kMinBytes>(state, object, index, source);
}

HRESULT ReadMetadataRecords(ParseState& state, const AsfObject& object, std::uint32_t index,
                            AttributeSource source) {
    return ReadRecords<ReadMetadataRecord, MetadataRecordLayout::kMinBytes>(state, object, index,
                                                                             source);
}

HRESULT WalkChildren(ParseState& state, std::size_t begin, std::size_t end, std::int32_t parent,
                     std::uint32_t* count);

HRESULT WalkHeaderExtension(ParseState& state, std::int32_t index) {
    const AsfObject object = state.out->objects[static_cast<std::size_t>(index)];
    if (object.size < kHeaderExtensionFixedBytes) return WMED_E_DAMAGED;
    ByteCursor cursor(state.bytes, object.offset, object.offset + object.size);
    if (!asf_guids::GuidAt(state.bytes + object.offset + kObjectHeaderBytes,
                           asf_guids::kHeaderExtensionReserved1))
        return WMED_E_DAMAGED;
    const std::uint32_t dataSize = cursor.U32At(object.offset + kHeaderExtensionDataSizeAt);
    if (dataSize != object.size - kHeaderExtensionFixedBytes) return WMED_E_DAMAGED;
    std::uint32_t children = 0;
    return WalkChildren(state, object.offset + kHeaderExtensionFixedBytes,
                        object.offset + object.size, index, &children);
}

// The children of [begin, end) must tile it exactly.
HRESULT WalkChildren(ParseState& state, std::size_t begin, std::size_t end, std::int32_t parent,
                     std::uint32_t* count) {
    ByteCursor cursor(state.bytes, begin, end);
    *count = 0;
    while (cursor.remaining() > 0) {
        const std::size_t at = cursor.position();
        if (cursor.remaining() < kObjectHeaderBytes) return WMED_E_DAMAGED;
        const std::uint64_t size = cursor.U64At(at + kObjectSizeAt);
        if (size < kObjectHeaderBytes || size > cursor.remaining()) return WMED_E_DAMAGED;
        std::vector<AsfObject>& objects = state.out->objects;
        if (objects.size() >= kMaxObjects) return WMED_E_LIMIT;
        const ObjectKind kind = Classify(state.bytes + at, parent < 0);
        const auto index = static_cast<std::int32_t>(objects.size());
        const std::uint16_t copy = state.kindsSeen[static_cast<int>(kind)]++;
        objects.push_back({kind, parent, at, static_cast<std::size_t>(size), copy});
        ++*count;
        if (kind == ObjectKind::HeaderExtension) {
            const HRESULT hr = WalkHeaderExtension(state, index);
            if (FAILED(hr)) return hr;
        }
        cursor.Skip(size);
    }
    return S_OK;
}

// Reads every object's attributes and notes the first object of each kind.
HRESULT ReadAllAttributes(ParseState& state) {
    AsfHeader* out = state.out;
    for (std::size_t i = 0; i < out->objects.size(); ++i) {
        const AsfObject& object = out->objects[i];
        if (object.kind == ObjectKind::Other) continue;
        const ObjectRule* rule = RuleFor(object.kind);
        if (!rule) continue;
        if (rule->read) {
            const HRESULT hr = rule->read(state, object, static_cast<std::uint32_t>(i), rule->source);
            if (FAILED(hr)) return hr;
        }
        if (!rule->first) continue;
        if (rule->where == Placement::InExtension && object.parent != out->headerExtension)
            continue;
        std::int32_t& first = out->*rule->first;
        if (first < 0) first = static_cast<std::int32_t>(i);
    }
    return S_OK;
}

} // namespace

HRESULT CheckHeaderObjectStart(const std::uint8_t* bytes, std::size_t size,
                               std::uint64_t fileSize, std::uint64_t* headerSize) {
    if (size < kGuidBytes || !asf_guids::GuidAt(bytes, asf_guids::kHeaderObject))
        return WMED_E_NOT_ASF;
    if (size < kHeaderObjectFixedBytes) return WMED_E_DAMAGED;
    *headerSize = ByteCursor(bytes, size).U64At(kHeaderObjectSizeAt);
    if (*headerSize < kHeaderObjectFixedBytes || *headerSize > fileSize) return WMED_E_DAMAGED;
    if (*headerSize > kMaxHeaderBytes) return WMED_E_LIMIT;
    return S_OK;
}

HRESULT ParseHeader(const std::uint8_t* bytes, std::size_t size, std::uint64_t fileSize,
                    AsfHeader* out) {
    out->Clear();
    if (size > fileSize) return E_INVALIDARG;
    std::uint64_t headerSize = 0;
    const HRESULT started = CheckHeaderObjectStart(bytes, size, fileSize, &headerSize);
    if (FAILED(started)) return started;

    ByteCursor cursor(bytes, size);
    const std::uint32_t declaredChildren = cursor.U32At(kHeaderObjectCountAt);
    if (cursor.U8At(kHeaderObjectReserved2At) != 0x02) return WMED_E_DAMAGED;
    if (headerSize > size) return WMED_E_DAMAGED;
    // The Data Object follows the header at once.
    if (!FitsIn(headerSize, kGuidBytes, fileSize)) return WMED_E_DAMAGED;
    if (FitsIn(headerSize, kGuidBytes, size) &&
        !asf_guids::GuidAt(bytes + headerSize, asf_guids::kDataObject))
        return WMED_E_DAMAGED;

    out->headerSize = static_cast<std::size_t>(headerSize);
    ParseState state{bytes, out};
    std::uint32_t children = 0;
    HRESULT hr = WalkChildren(state, kHeaderObjectFixedBytes, out->headerSize, -1, &children);
    if (FAILED(hr)) return hr;
    if (children != declaredChildren) return WMED_E_DAMAGED;

    for (std::size_t i = 0; i < out->objects.size(); ++i) {
        const AsfObject& object = out->objects[i];
        if (object.kind != ObjectKind::FileProperties) continue;
        if (out->fileProperties >= 0 || object.size < kFilePropertiesMinBytes)
            return WMED_E_DAMAGED;
        out->fileProperties = static_cast<std::int32_t>(i);
        out->fileSizeOffset = object.offset + kFilePropertiesFileSizeAt;
        out->broadcast = (cursor.U32At(object.offset + kFilePropertiesFlagsAt) & 1) != 0;
    }
    if (out->fileProperties < 0) return WMED_E_DAMAGED;

    return ReadAllAttributes(state);
}

} // namespace wmeditor
