// Changes of the header's layout: new lengths, new attributes, new objects,
// padding and the File Size.
#include "asf_resize.h"

#include <cstring>

#include <asf_guids.h>

#include "asf_bytes.h"
#include "asf_lookup.h"
#include "asf_records.h"
#include "asf_render.h"

namespace wmeditor {

namespace {

void AddToCount16(std::uint8_t* at) { StoreU16(at, static_cast<std::uint16_t>(LoadU16(at) + 1)); }
void AddToCount32(std::uint8_t* at) { StoreU32(at, LoadU32(at) + 1); }

// Where a new descriptor or record goes: right after the object's last one
// (or its count), so the parser, which reads by count, finds it. Bytes an
// object holds beyond its records stay after it, as they were.
std::size_t RecordsEnd(const AsfHeader& model, std::int32_t object) {
    std::size_t end = model.objects[static_cast<std::size_t>(object)].offset + kRecordCountAt + 2;
    for (const AsfAttribute& a : model.attributes)
        if (a.object == static_cast<std::uint32_t>(object)) end = a.valueOffset + a.valueLength;
    return end;
}

// Parses `candidate` and, if it is a valid header, makes it the current copy.
HRESULT Adopt(HeaderDocument& d, std::vector<std::uint8_t>& candidate, AsfHeader& candidateModel) {
    const std::uint64_t fileLength = d.FileLength() - d.saved.size() + candidate.size();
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

// Makes d.next the current copy: the header keeps its size through a Padding
// Object if one can take the difference. Then the File Size rule (asf_resize.h).
HRESULT CommitNext(HeaderDocument& d) {
    HRESULT hr = d.KnowFileLength();
    if (FAILED(hr)) return hr;
    hr = Adopt(d, d.next, d.nextModel);
    if (FAILED(hr)) return hr;
    const auto growth =
        static_cast<std::int64_t>(d.current.size()) - static_cast<std::int64_t>(d.saved.size());
    if (growth != 0 && AbsorbInPadding(d.current, d.model, growth, &d.next))
        Adopt(d, d.next, d.nextModel); // on failure the unpadded copy stands
    const std::size_t fileSizeAt = d.model.fileSizeOffset;
    const bool laidOutAsSaved = SameExceptAt(d.current, d.saved, fileSizeAt);
    StoreU64(d.current.data() + fileSizeAt,
             laidOutAsSaved || d.model.broadcast ? d.savedFileSizeField : d.NewFileLength());
    return S_OK;
}

HRESULT ResizeValueAt(HeaderDocument& d, const AsfAttribute a, const StoredValue& v) {
    Splice(d.current, d.model, static_cast<std::int32_t>(a.object), a.valueOffset, a.valueLength,
           v.bytes, v.length, &d.next);
    PatchValueFields(d.next.data(), a, v);
    return CommitNext(d);
}

// Puts d.record, a whole new object, at the end of the Header Object's
// children (counting it there), or at the end of the Header Extension
// `extension`; then commits.
HRESULT InsertObject(HeaderDocument& d, std::int32_t extension) {
    if (extension >= 0) {
        const AsfObject he = d.model.objects[static_cast<std::size_t>(extension)];
        Splice(d.current, d.model, extension, he.offset + he.size, 0, d.record.data(),
               d.record.size(), &d.next);
    } else {
        Splice(d.current, d.model, -1, d.model.headerSize, 0, d.record.data(), d.record.size(),
               &d.next);
        AddToCount32(d.next.data() + kHeaderObjectCountAt);
    }
    return CommitNext(d);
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
                   empty.valueLength, v.bytes, v.length, &d.next);
            PatchValueFields(d.next.data(), empty, v);
            return CommitNext(d);
        }
        return E_FAIL; // a parsed Content Description always has its five fields
    }
    d.record.clear();
    AppendObjectHeader(&d.record, asf_guids::kContentDescriptionObject);
    AppendContentDescriptionBody(&d.record, field, v);
    PatchObjectSize(&d.record, 0);
    return InsertObject(d, -1);
}

// An object of records that new attributes of some kind go to.
struct RecordObject {
    AttributeSource source;
    const asf_guids::Guid* guid;
    bool inExtension;                  // made inside the Header Extension, else at the top level
    std::int32_t AsfHeader::*existing; // the one to add to
    void (*append)(std::vector<std::uint8_t>*, const WCHAR*, std::size_t, const StoredValue&);
};

constexpr RecordObject kExtendedContent = {AttributeSource::ExtendedContentDescription,
                                           &asf_guids::kExtendedContentDescriptionObject, false,
                                           &AsfHeader::extendedContent, AppendDescriptor};
constexpr RecordObject kMetadataLibrary = {AttributeSource::MetadataLibrary,
                                           &asf_guids::kMetadataLibraryObject, true,
                                           &AsfHeader::metadataLibrary, AppendMetadataRecord};

// Adds a record after the object's last one, or makes the object with the
// record in it; a Metadata Library only inside an existing Header Extension.
HRESULT AddRecord(HeaderDocument& d, const RecordObject& to, const WCHAR* name, std::size_t units,
                  WMT_ATTR_DATATYPE type, const BYTE* value, WORD length) {
    if (to.inExtension && d.model.headerExtension < 0) return WMED_E_UNSUPPORTED;
    StoredValue v;
    HRESULT hr = ValueForStorage(to.source, type, value, length, &v);
    if (FAILED(hr)) return hr;
    if (v.type == kStoredString && v.length % 2 != 0) return WMED_E_BAD_VALUE;
    d.record.clear();
    const std::int32_t existing = d.model.*to.existing;
    if (existing >= 0) {
        const AsfObject object = d.model.objects[static_cast<std::size_t>(existing)];
        const std::size_t countAt = object.offset + kRecordCountAt;
        if (LoadU16(d.current.data() + countAt) == 0xFFFF) return WMED_E_LIMIT;
        to.append(&d.record, name, units, v);
        Splice(d.current, d.model, existing, RecordsEnd(d.model, existing), 0, d.record.data(),
               d.record.size(), &d.next);
        AddToCount16(d.next.data() + countAt);
        return CommitNext(d);
    }
    AppendObjectHeader(&d.record, *to.guid);
    AppendU16(&d.record, 1);
    to.append(&d.record, name, units, v);
    PatchObjectSize(&d.record, 0);
    return InsertObject(d, to.inExtension ? d.model.headerExtension : -1);
}

} // namespace

HRESULT ResizeValue(HeaderDocument& d, std::size_t index, const StoredValue& v) {
    return ResizeValueAt(d, d.model.attributes[index], v);
}

HRESULT AddAttribute(HeaderDocument& d, const WCHAR* name, std::size_t units,
                     WMT_ATTR_DATATYPE type, const BYTE* value, WORD length) {
    const int field = ContentDescriptionField(name, units);
    if (field >= 0) return AddToContentDescription(d, field, type, value, length);
    return AddRecord(d, type == WMT_TYPE_GUID ? kMetadataLibrary : kExtendedContent, name, units,
                     type, value, length);
}

} // namespace wmeditor
