// The layouts of the attribute records: read, written and patched.
#include "asf_records.h"

#include "asf_render.h"

namespace wmeditor {

namespace {

// Counts bytes, not units: "Title" has 5 units and gives 12. The cast keeps 16 bits, so the result
// holds for names of up to 32766 units (65534 bytes).
std::uint16_t NameLengthField(std::size_t units) {
    return static_cast<std::uint16_t>((units + 1) * 2); // with the NUL
}

} // namespace

// The type and value fields lie after a name of variable length, so the record is walked in two
// skips: past the name, then past the value. With a descriptor at 100 and a name length of 12, the
// name is at 102, the type at 114, the value length at 116 and the value at 118. The source and
// object of `a` are not set here, and after a false return its offsets may point past the data.
bool ReadDescriptor(ByteCursor& cursor, AsfAttribute* a) {
    using L = DescriptorLayout;
    const std::size_t at = cursor.position();
    a->recordOffset = at;
    a->nameLength = cursor.U16At(at + L::kNameLengthAt);
    a->nameOffset = at + L::kNameAt;
    if (!cursor.Skip(L::kNameAt + std::uint64_t{a->nameLength})) return false;
    const std::size_t afterName = cursor.position();
    a->storageType = cursor.U16At(afterName + L::kTypeAfterName);
    a->valueLength = cursor.U16At(afterName + L::kValueLengthAfterName);
    a->valueOffset = afterName + L::kValueAfterName;
    return cursor.Skip(L::kValueAfterName + std::uint64_t{a->valueLength});
}

// Unlike a descriptor, this record has its lengths in a fixed part of 12 bytes before the name, so
// one skip covers it all.
bool ReadMetadataRecord(ByteCursor& cursor, AsfAttribute* a) {
    using L = MetadataRecordLayout;
    const std::size_t at = cursor.position();
    a->recordOffset = at;
    a->language = cursor.U16At(at + L::kLanguageAt);
    a->stream = cursor.U16At(at + L::kStreamAt);
    a->nameLength = cursor.U16At(at + L::kNameLengthAt);
    a->storageType = cursor.U16At(at + L::kTypeAt);
    a->valueLength = cursor.U32At(at + L::kValueLengthAt);
    a->nameOffset = at + L::kNameAt;
    a->valueOffset = a->nameOffset + a->nameLength;
    // The sum is made in 64 bits because a value length near 4 GiB would wrap a 32-bit size_t and
    // let a damaged record pass as a short one.
    return cursor.Skip(L::kNameAt + std::uint64_t{a->nameLength} + a->valueLength);
}

// The strings have no offsets of their own, so fields must be read in order from 0, with *value
// starting at the first string and carrying the running position. The cursor itself does not move.
// Field 2 of an object at 30 has its length at 30 + 24 + 4 = 58.
bool ReadContentDescriptionField(ByteCursor& cursor, std::size_t object, int field,
                                 std::size_t* value, AsfAttribute* a) {
    const std::size_t lengthAt =
        object + ContentDescriptionLayout::kLengthsAt + 2 * static_cast<std::size_t>(field);
    const std::uint16_t length = cursor.U16At(lengthAt);
    // Compares with the bytes that are left instead of adding to *value, so nothing can overflow;
    // this needs *value to be no greater than the cursor's end.
    if (!cursor.ok() || length > cursor.end() - *value) return false;
    a->field = static_cast<std::uint32_t>(field);
    // This is the address of the length WORD, not of a record: PatchValueFields writes the new
    // length straight to it.
    a->recordOffset = lengthAt;
    a->valueOffset = *value;
    a->valueLength = length;
    *value += length;
    return true;
}

// The value length is cut to a WORD, so `v` must be at most 65535 bytes long. The name "Title"
// with a value of 8 bytes takes 2 + 12 + 4 + 8 = 26 bytes.
void AppendDescriptor(std::vector<std::uint8_t>* out, const WCHAR* name, std::size_t units,
                      const StoredValue& v) {
    using L = DescriptorLayout;
    std::uint8_t before[L::kNameAt];
    StoreU16(before + L::kNameLengthAt, NameLengthField(units));
    AppendBytes(out, before, sizeof before);
    AppendName(out, name, units);
    std::uint8_t after[L::kValueAfterName];
    StoreU16(after + L::kTypeAfterName, v.type);
    StoreU16(after + L::kValueLengthAfterName, static_cast<std::uint16_t>(v.length));
    AppendBytes(out, after, sizeof after);
    AppendBytes(out, v.bytes, v.length);
}

void AppendMetadataRecord(std::vector<std::uint8_t>* out, const WCHAR* name, std::size_t units,
                          const StoredValue& v) {
    using L = MetadataRecordLayout;
    std::uint8_t fixed[L::kNameAt];
    StoreU16(fixed + L::kLanguageAt, 0); // the default language
    StoreU16(fixed + L::kStreamAt, 0);   // the file level
    StoreU16(fixed + L::kNameLengthAt, NameLengthField(units));
    StoreU16(fixed + L::kTypeAt, v.type);
    StoreU32(fixed + L::kValueLengthAt, v.length);
    AppendBytes(out, fixed, sizeof fixed);
    AppendName(out, name, units);
    AppendBytes(out, v.bytes, v.length);
}

// With the other four lengths zero, the value can follow the lengths directly whatever `field` is.
// For field 1 and 6 bytes the lengths are 0, 6, 0, 0, 0 and the body is 16 bytes long.
void AppendContentDescriptionBody(std::vector<std::uint8_t>* out, int field,
                                  const StoredValue& v) {
    for (int i = 0; i < kContentDescriptionFields; ++i)
        AppendU16(out, i == field ? static_cast<std::uint16_t>(v.length) : 0);
    AppendBytes(out, v.bytes, v.length);
}

// Uses only offsets that lie before the value, which a splice of that value leaves in place, so it
// works on the header before or after the splice. `a` itself is not updated.
void PatchValueFields(std::uint8_t* header, const AsfAttribute& a, const StoredValue& v) {
    switch (a.source) {
    // This object stores no type, so v.type is not written.
    case AttributeSource::ContentDescription:
        StoreU16(header + a.recordOffset, static_cast<std::uint16_t>(v.length));
        break;
    case AttributeSource::ExtendedContentDescription: {
        std::uint8_t* afterName = header + a.nameOffset + a.nameLength;
        StoreU16(afterName + DescriptorLayout::kTypeAfterName, v.type);
        StoreU16(afterName + DescriptorLayout::kValueLengthAfterName,
                 static_cast<std::uint16_t>(v.length));
        break;
    }
    case AttributeSource::Metadata:
    case AttributeSource::MetadataLibrary:
        StoreU16(header + a.recordOffset + MetadataRecordLayout::kTypeAt, v.type);
        StoreU32(header + a.recordOffset + MetadataRecordLayout::kValueLengthAt, v.length);
        break;
    }
}

} // namespace wmeditor
