// The header parser on arbitrary bytes.
//
// Invariants: no crash, no read outside the buffer (the sanitizers watch), a
// result that is one of the parser's own; and on success a model that stays
// inside the bytes: every object lies inside the header and inside its Header
// Extension, every attribute's name and value inside its object, and parsing
// the header bytes alone gives the same model. A header that lies inside the
// bytes with the Data Object's GUID gives the same result in any longer file.
#include <cstring>

#include "asf_bytes.h"
#include "asf_header.h"
#include "check.h"
#include "metadata_editor.h"

using namespace wmeditor;

namespace {

bool Inside(std::size_t offset, std::size_t length, std::size_t begin, std::size_t end) {
    return offset >= begin && offset <= end && length <= end - offset;
}

void CheckModel(const AsfHeader& header, std::size_t size) {
    FUZZ_CHECK(header.headerSize >= kHeaderObjectFixedBytes && header.headerSize <= size,
               "header size outside the bytes");
    for (const AsfObject& object : header.objects) {
        FUZZ_CHECK(object.size >= kObjectHeaderBytes, "an object smaller than its own header");
        FUZZ_CHECK(Inside(object.offset, object.size, kHeaderObjectFixedBytes, header.headerSize),
                   "an object outside the header");
        if (object.parent >= 0) {
            FUZZ_CHECK(static_cast<std::size_t>(object.parent) < header.objects.size(),
                       "a parent that does not exist");
            const AsfObject& parent = header.objects[object.parent];
            FUZZ_CHECK(parent.kind == ObjectKind::HeaderExtension, "a parent that is no extension");
            FUZZ_CHECK(Inside(object.offset, object.size, parent.offset + kHeaderExtensionFixedBytes,
                              parent.offset + parent.size),
                       "a child outside its Header Extension");
        }
    }
    for (const AsfAttribute& attribute : header.attributes) {
        FUZZ_CHECK(attribute.object < header.objects.size(), "an attribute of no object");
        const AsfObject& object = header.objects[attribute.object];
        const std::size_t begin = object.offset + kObjectHeaderBytes;
        const std::size_t end = object.offset + object.size;
        FUZZ_CHECK(Inside(attribute.valueOffset, attribute.valueLength, begin, end),
                   "a value outside its object");
        if (attribute.source != AttributeSource::ContentDescription)
            FUZZ_CHECK(Inside(attribute.nameOffset, attribute.nameLength, begin, end),
                       "a name outside its object");
        else
            FUZZ_CHECK(attribute.field < kContentDescriptionFields, "a sixth Content Description field");
    }
    if (header.fileProperties >= 0)
        FUZZ_CHECK(Inside(header.fileSizeOffset, 8, 0, header.headerSize), "File Size outside");
}

bool SameModel(const AsfHeader& a, const AsfHeader& b) {
    if (a.headerSize != b.headerSize || a.objects.size() != b.objects.size() ||
        a.attributes.size() != b.attributes.size())
        return false;
    for (std::size_t i = 0; i < a.objects.size(); ++i)
        if (a.objects[i].offset != b.objects[i].offset || a.objects[i].size != b.objects[i].size ||
            a.objects[i].kind != b.objects[i].kind)
            return false;
    for (std::size_t i = 0; i < a.attributes.size(); ++i)
        if (a.attributes[i].valueOffset != b.attributes[i].valueOffset ||
            a.attributes[i].valueLength != b.attributes[i].valueLength)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static AsfHeader whole, alone;
    const HRESULT result = ParseHeader(data, size, size, &whole);
    FUZZ_CHECK(result == S_OK || result == WMED_E_NOT_ASF || result == WMED_E_DAMAGED ||
                   result == WMED_E_LIMIT,
               "a result the parser does not promise");
    // Open parses a header that lies inside the page it read, with the Data
    // Object's GUID, against a lower bound of the file's size: any longer
    // file must give the same result.
    if (size >= kHeaderObjectFixedBytes && LoadU64(data + kHeaderObjectSizeAt) <= size - 16) {
        static AsfHeader longer;
        FUZZ_CHECK(ParseHeader(data, size, ~std::uint64_t{0}, &longer) == result,
                   "a longer file gives another result");
    }
    if (result != S_OK) return 0;
    CheckModel(whole, size);
    // The editor reads the header alone from a file of the full size.
    FUZZ_CHECK(ParseHeader(data, whole.headerSize, size, &alone) == S_OK,
               "the header alone does not parse");
    FUZZ_CHECK(SameModel(whole, alone), "the header alone gives another model");
    return 0;
}
