#include "asf_edit.h"

#include "asf_bytes.h"
#include "asf_lookup.h"
#include "asf_render.h"
#include "asf_value.h"

namespace wmeditor {

namespace {

const std::uint8_t kNoBytes[1] = {0};

bool StoredBoolIsSet(const std::uint8_t* bytes, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i)
        if (bytes[i] != 0) return true;
    return false;
}

bool SameValue(const std::uint8_t* header, const AsfAttribute& a, const StoredValue& v) {
    if (a.storageType != v.type) return false;
    const std::uint8_t* stored = header + a.valueOffset;
    if (v.type == kStoredBool)
        return StoredBoolIsSet(stored, a.valueLength) == (v.narrowed[0] != 0);
    return a.valueLength == v.length && std::memcmp(stored, v.bytes, v.length) == 0;
}

// The type and length fields of an existing attribute; they lie before its value.
void PatchValueFields(std::uint8_t* header, const AsfAttribute& a, const StoredValue& v) {
    switch (a.source) {
    case AttributeSource::ContentDescription:
        StoreU16(header + a.recordOffset, static_cast<std::uint16_t>(v.length));
        break;
    case AttributeSource::ExtendedContentDescription:
        StoreU16(header + a.valueOffset - 4, v.type);
        StoreU16(header + a.valueOffset - 2, static_cast<std::uint16_t>(v.length));
        break;
    case AttributeSource::Metadata:
    case AttributeSource::MetadataLibrary:
        StoreU16(header + a.recordOffset + 6, v.type);
        StoreU32(header + a.recordOffset + 8, v.length);
        break;
    }
}

void AddToCount16(std::uint8_t* at) { StoreU16(at, static_cast<std::uint16_t>(LoadU16(at) + 1)); }
void AddToCount32(std::uint8_t* at) { StoreU32(at, LoadU32(at) + 1); }

void AppendDescriptor(std::vector<std::uint8_t>* out, const WCHAR* name, std::size_t units,
                      const StoredValue& v) {
    AppendU16(out, static_cast<std::uint16_t>((units + 1) * 2));
    AppendName(out, name, units);
    AppendU16(out, v.type);
    AppendU16(out, static_cast<std::uint16_t>(v.length));
    AppendBytes(out, v.bytes, v.length);
}

void AppendLibraryRecord(std::vector<std::uint8_t>* out, const WCHAR* name, std::size_t units,
                         const StoredValue& v) {
    AppendU16(out, 0); // language: the default
    AppendU16(out, 0); // stream: the file level
    AppendU16(out, static_cast<std::uint16_t>((units + 1) * 2));
    AppendU16(out, v.type);
    AppendU32(out, v.length);
    AppendName(out, name, units);
    AppendBytes(out, v.bytes, v.length);
}

// Where a new descriptor or record goes: right after the object's last one
// (or its count), so the parser, which reads by count, finds it. Bytes an
// object holds beyond its records stay after it, as they were.
std::size_t RecordsEnd(const AsfHeader& model, std::int32_t object) {
    std::size_t end = model.objects[static_cast<std::size_t>(object)].offset + kObjectHeaderBytes + 2;
    for (const AsfAttribute& a : model.attributes)
        if (a.object == static_cast<std::uint32_t>(object)) end = a.valueOffset + a.valueLength;
    return end;
}

// Parses `candidate` and, if it is a valid header, makes it the current copy.
HRESULT Adopt(HeaderDocument& d, std::vector<std::uint8_t>& candidate, AsfHeader& candidateModel) {
    const std::uint64_t fileLength = d.fileLength - d.saved.size() + candidate.size();
    const HRESULT hr = ParseHeader(candidate.data(), candidate.size(), fileLength, &candidateModel);
    if (FAILED(hr)) return hr;
    d.current.swap(candidate);
    std::swap(d.model, candidateModel);
    return S_OK;
}

// True if `a` and `b` differ nowhere but in the 8 bytes at `skip`.
bool SameExceptAt(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                  std::size_t skip) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), skip) == 0 &&
           std::memcmp(a.data() + skip + 8, b.data() + skip + 8, a.size() - skip - 8) == 0;
}

// Makes d.scratch the current copy: the header keeps its size through a Padding
// Object if one can take the difference. Once the header's layout changes, the
// File Size is set to the file's length (so a stale one left by another tagger
// is put right, too), unless the Broadcast flag says it is not used; if the
// layout comes back to the saved one, so does the File Size.
HRESULT CommitScratch(HeaderDocument& d) {
    HRESULT hr = Adopt(d, d.scratch, d.scratchModel);
    if (FAILED(hr)) return hr;
    const auto growth =
        static_cast<std::int64_t>(d.current.size()) - static_cast<std::int64_t>(d.saved.size());
    if (growth != 0 && AbsorbInPadding(d.current, d.model, growth, &d.scratch))
        Adopt(d, d.scratch, d.scratchModel); // on failure the unpadded copy stands
    const std::size_t fileSizeAt = d.model.fileSizeOffset;
    const bool laidOutAsSaved = SameExceptAt(d.current, d.saved, fileSizeAt);
    StoreU64(d.current.data() + fileSizeAt,
             laidOutAsSaved || d.model.broadcast ? d.savedFileSizeField : d.NewFileLength());
    return S_OK;
}

HRESULT Replace(HeaderDocument& d, std::size_t index, WMT_ATTR_DATATYPE type, const BYTE* value,
                WORD length) {
    const AsfAttribute a = d.model.attributes[index];
    StoredValue v;
    HRESULT hr = ValueForStorage(a.source, type, value, length, &v);
    if (FAILED(hr)) return hr;
    if (v.type == kStoredString && v.length % 2 != 0 && v.length != a.valueLength)
        return WMED_E_BAD_VALUE;
    if (SameValue(d.current.data(), a, v)) return S_OK;
    if (v.length == a.valueLength) {
        std::memcpy(d.current.data() + a.valueOffset, v.bytes, v.length);
        PatchValueFields(d.current.data(), a, v);
        d.model.attributes[index].storageType = v.type;
        return S_OK;
    }
    Splice(d.current, d.model, static_cast<std::int32_t>(a.object), a.valueOffset, a.valueLength,
           v.bytes, v.length, &d.scratch);
    PatchValueFields(d.scratch.data(), a, v);
    return CommitScratch(d);
}

HRESULT AddToContentDescription(HeaderDocument& d, int field, WMT_ATTR_DATATYPE type,
                                const BYTE* value, WORD length) {
    StoredValue v;
    HRESULT hr = ValueForStorage(AttributeSource::ContentDescription, type, value, length, &v);
    if (FAILED(hr)) return hr;
    if (v.length % 2 != 0) return WMED_E_BAD_VALUE;
    if (v.length == 0) return S_OK; // an empty field is what it already is
    if (d.model.contentDescription >= 0) {
        for (const AsfAttribute& a : d.model.attributes) {
            if (a.source != AttributeSource::ContentDescription ||
                a.object != static_cast<std::uint32_t>(d.model.contentDescription) ||
                a.field != static_cast<std::uint32_t>(field))
                continue;
            const AsfAttribute empty = a;
            Splice(d.current, d.model, d.model.contentDescription, empty.valueOffset,
                   empty.valueLength, v.bytes, v.length, &d.scratch);
            PatchValueFields(d.scratch.data(), empty, v);
            return CommitScratch(d);
        }
        return E_FAIL; // a parsed Content Description always has its five fields
    }
    d.record.clear();
    AppendObjectHeader(&d.record, asf_guids::kContentDescriptionObject);
    for (int i = 0; i < kContentDescriptionFields; ++i)
        AppendU16(&d.record, i == field ? static_cast<std::uint16_t>(v.length) : 0);
    AppendBytes(&d.record, v.bytes, v.length);
    PatchObjectSize(&d.record, 0);
    Splice(d.current, d.model, -1, d.model.headerSize, 0, d.record.data(), d.record.size(),
           &d.scratch);
    AddToCount32(d.scratch.data() + 24);
    return CommitScratch(d);
}

HRESULT AddToExtendedContent(HeaderDocument& d, const WCHAR* name, std::size_t units,
                             WMT_ATTR_DATATYPE type, const BYTE* value, WORD length) {
    StoredValue v;
    HRESULT hr =
        ValueForStorage(AttributeSource::ExtendedContentDescription, type, value, length, &v);
    if (FAILED(hr)) return hr;
    if (v.type == kStoredString && v.length % 2 != 0) return WMED_E_BAD_VALUE;
    d.record.clear();
    if (d.model.extendedContent >= 0) {
        const AsfObject ecd = d.model.objects[static_cast<std::size_t>(d.model.extendedContent)];
        if (LoadU16(d.current.data() + ecd.offset + 24) == 0xFFFF) return WMED_E_LIMIT;
        AppendDescriptor(&d.record, name, units, v);
        Splice(d.current, d.model, d.model.extendedContent,
               RecordsEnd(d.model, d.model.extendedContent), 0, d.record.data(), d.record.size(),
               &d.scratch);
        AddToCount16(d.scratch.data() + ecd.offset + 24);
        return CommitScratch(d);
    }
    AppendObjectHeader(&d.record, asf_guids::kExtendedContentDescriptionObject);
    AppendU16(&d.record, 1);
    AppendDescriptor(&d.record, name, units, v);
    PatchObjectSize(&d.record, 0);
    Splice(d.current, d.model, -1, d.model.headerSize, 0, d.record.data(), d.record.size(),
           &d.scratch);
    AddToCount32(d.scratch.data() + 24);
    return CommitScratch(d);
}

HRESULT AddToMetadataLibrary(HeaderDocument& d, const WCHAR* name, std::size_t units,
                             WMT_ATTR_DATATYPE type, const BYTE* value, WORD length) {
    if (d.model.headerExtension < 0) return WMED_E_UNSUPPORTED;
    StoredValue v;
    HRESULT hr = ValueForStorage(AttributeSource::MetadataLibrary, type, value, length, &v);
    if (FAILED(hr)) return hr;
    d.record.clear();
    if (d.model.metadataLibrary >= 0) {
        const AsfObject ml = d.model.objects[static_cast<std::size_t>(d.model.metadataLibrary)];
        if (LoadU16(d.current.data() + ml.offset + 24) == 0xFFFF) return WMED_E_LIMIT;
        AppendLibraryRecord(&d.record, name, units, v);
        Splice(d.current, d.model, d.model.metadataLibrary,
               RecordsEnd(d.model, d.model.metadataLibrary), 0, d.record.data(), d.record.size(),
               &d.scratch);
        AddToCount16(d.scratch.data() + ml.offset + 24);
        return CommitScratch(d);
    }
    const AsfObject he = d.model.objects[static_cast<std::size_t>(d.model.headerExtension)];
    AppendObjectHeader(&d.record, asf_guids::kMetadataLibraryObject);
    AppendU16(&d.record, 1);
    AppendLibraryRecord(&d.record, name, units, v);
    PatchObjectSize(&d.record, 0);
    Splice(d.current, d.model, d.model.headerExtension, he.offset + he.size, 0, d.record.data(),
           d.record.size(), &d.scratch);
    return CommitScratch(d);
}

} // namespace

HRESULT SetAttributeValue(HeaderDocument& d, WORD stream, const WCHAR* name,
                          WMT_ATTR_DATATYPE type, const BYTE* value, WORD length) {
    const std::size_t units = NameUnits(name);
    if (units == 0 || (units + 1) * 2 > 0xFFFF) return WMED_E_BAD_VALUE;
    if (!value) {
        if (length != 0) return E_POINTER;
        value = kNoBytes;
    }
    if (const AsfAttribute* found = FindAttribute(d.model, d.current.data(), stream, name, units))
        return Replace(d, static_cast<std::size_t>(found - d.model.attributes.data()), type, value,
                       length);
    if (stream != 0) return WMED_E_UNSUPPORTED;
    const int field = ContentDescriptionField(name, units);
    if (field >= 0) return AddToContentDescription(d, field, type, value, length);
    if (type == WMT_TYPE_GUID) return AddToMetadataLibrary(d, name, units, type, value, length);
    return AddToExtendedContent(d, name, units, type, value, length);
}

} // namespace wmeditor
