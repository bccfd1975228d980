// The lower bounds' header work: the three names found and folded in a header held in memory.
#include "bound_header.h"

#include <cstring>

#include <asf_guids.h>

#include "attribute_pass.h"
#include "fold_to_half_width.h"

namespace bound {

namespace {

using namespace asf_guids;

constexpr std::uint16_t kStringType = 0;

// The order is the precedence: FoldHeader scans the sources by index and stops at the first one
// found, so reordering them changes which copy of a name gets folded. kSources only sizes the
// array.
enum Source { kCD, kECD, kML, kSources };

struct Value {
    bool found = false;
    std::uint16_t type = 0;
    std::size_t offset = 0; // in the header
    std::size_t length = 0;
};

// Value[name][source], the names in the pass's order (kFoldedAttributeNames).
using Found = Value[kFoldedAttributeCount][kSources];

// Built byte by byte, so neither the host's byte order nor the alignment of `p` matters; fields
// here can start at odd offsets.
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
// The upper half is widened before the shift; left as a promoted int, a half of 0x8000 or more
// would be shifted into the sign bit.
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | std::uint32_t(U16(p + 2)) << 16; }
std::uint64_t U64(const std::uint8_t* p) { return U32(p) | std::uint64_t(U32(p + 4)) << 32; }

// The index in kFoldedAttributeNames of a UTF-16LE name (trailing NULs
// ignored), or -1.
int NameIndex(const std::uint8_t* name, std::size_t bytes) {
    while (bytes >= 2 && U16(name + bytes - 2) == 0) bytes -= 2;
    for (int i = 0; i < kFoldedAttributeCount; ++i) {
        const LPCWSTR wanted = kFoldedAttributeNames[i];
        std::size_t k = 0;
        while (wanted[k] && 2 * k < bytes && U16(name + 2 * k) == wanted[k]) ++k;
        // Both sides must end together. "Title" stored with its NUL is 12 bytes, trimmed to 10,
        // and matches at k = 5; "Titles" leaves two bytes over and fails.
        if (!wanted[k] && 2 * k == bytes) return i;
    }
    return -1;
}

// Records only where the wanted values lie, so the header must outlive the parser. A false from
// any of the Parse methods ends the walk and rejects the whole header.
class Parser {
public:
    explicit Parser(const std::uint8_t* header) : header_(header) {}

    bool Parse(std::size_t size) {
        return Walk(30, size, [&](const std::uint8_t* guid, std::size_t body, std::size_t end) {
            if (GuidAt(guid, kContentDescriptionObject)) return ParseCD(body, end);
            if (GuidAt(guid, kExtendedContentDescriptionObject)) return ParseECD(body, end);
            if (!GuidAt(guid, kHeaderExtensionObject)) return true;
            // The nested objects follow 22 fixed bytes, the last four of which hold their total
            // size. That size may be less than the room left in the object, and only that much is
            // walked.
            if (body + 22 > end) return false;
            const std::size_t dataSize = U32(header_ + body + 18);
            if (dataSize > end - body - 22) return false;
            return Walk(body + 22, body + 22 + dataSize,
                        [&](const std::uint8_t* inner, std::size_t innerBody, std::size_t innerEnd) {
                            if (!GuidAt(inner, kMetadataLibraryObject)) return true;
                            return ParseML(innerBody, innerEnd);
                        });
        });
    }

    const Found& found() const { return found_; }

private:
    const std::uint8_t* header_;
    Found found_;

    // The first occurrence within a source wins and later duplicates are ignored. An empty or
    // non-text value from an attribute list still counts as found, and so hides the sources after
    // it.
    void Note(int name, Source source, std::uint16_t type, std::size_t offset, std::size_t length) {
        Value& v = found_[name][source];
        if (!v.found) v = {true, type, offset, length};
    }

    bool ParseCD(std::size_t body, std::size_t end) {
        if (body + 10 > end) return false;
        std::size_t at = body + 10;
        // Five 16-bit lengths come first, then the five strings back to back. With lengths 8 and
        // 4, the first three strings start at body + 10, body + 18 and body + 22.
        for (int field = 0; field < 5; ++field) {
            const std::size_t length = U16(header_ + body + 2 * field);
            if (at + length > end) return false;
            // An empty title is not noted, which lets a title from a later source take its place.
            if (field == 0 && length > 0) Note(0, kCD, kStringType, at, length);
            at += length;
        }
        return true;
    }

    bool ParseECD(std::size_t body, std::size_t end) {
        if (body + 2 > end) return false;
        std::size_t at = body + 2;
        for (unsigned count = U16(header_ + body); count > 0; --count) {
            if (at + 2 > end) return false;
            const std::size_t nameLength = U16(header_ + at);
            const std::size_t name = at + 2;
            if (name + nameLength + 4 > end) return false;
            const std::uint16_t type = U16(header_ + name + nameLength);
            const std::size_t length = U16(header_ + name + nameLength + 2);
            const std::size_t value = name + nameLength + 4;
            if (value + length > end) return false;
            const int index = NameIndex(header_ + name, nameLength);
            if (index >= 0) Note(index, kECD, type, value, length);
            at = value + length;
        }
        return true;
    }

    bool ParseML(std::size_t body, std::size_t end) {
        if (body + 2 > end) return false;
        std::size_t at = body + 2;
        for (unsigned count = U16(header_ + body); count > 0; --count) {
            if (at + 12 > end) return false;
            const unsigned stream = U16(header_ + at + 2);
            const std::size_t nameLength = U16(header_ + at + 4);
            const std::uint16_t type = U16(header_ + at + 6);
            const std::uint64_t length = U32(header_ + at + 8);
            const std::size_t name = at + 12;
            // The value length is a full 32 bits, so it is compared with the room left. The name
            // is tested first, because otherwise the subtraction could wrap.
            if (name + nameLength > end || length > end - name - nameLength) return false;
            const std::size_t value = name + nameLength;
            const int index = NameIndex(header_ + name, nameLength);
            if (index >= 0 && stream == 0) Note(index, kML, type, value, length);
            at = value + length;
        }
        return true;
    }

    // Walks the objects in [begin, end); calls `visit(guid, body, objectEnd)`.
    template <typename Visit>
    bool Walk(std::size_t begin, std::size_t end, Visit visit) {
        for (std::size_t at = begin; at < end;) {
            if (end - at < 24) return false;
            const std::uint64_t size = U64(header_ + at + 16);
            // The size includes the 24 bytes of GUID and size field. Accepting 0 would keep the
            // loop on the same object forever, and a larger size than the room left would lead
            // past the buffer.
            if (size < 24 || size > end - at) return false;
            if (!visit(header_ + at, at + 24, at + size)) return false;
            at += size;
        }
        return true;
    }
};

// Folds one value in `folded`; widens `changes` to its changed bytes.
void FoldValue(const std::uint8_t* header, std::uint8_t* folded, const Value& v,
               Changes* changes) {
    WCHAR text[kValueBufferUnits];
    // A value too long for the buffer is left whole, not folded in part.
    if (v.type != kStringType || v.length == 0 || v.length > sizeof text) return;
    std::memcpy(text, header + v.offset, v.length);
    if (!FoldToHalfWidth(text, v.length / 2)) return;
    std::memcpy(folded + v.offset, text, v.length);
    // Offsets count from the start of the header, in both buffers. For a value at 100 whose third
    // unit alone changes in both bytes, the span shrinks to [104, 106).
    std::size_t first = v.offset, end = v.offset + v.length;
    while (first < end && folded[first] == header[first]) ++first;
    while (end > first && folded[end - 1] == header[end - 1]) --end;
    if (first == end) return;
    // The first change sets the span outright, since widening from the initial zeros would pull
    // its start to 0. Bytes between two changed values fall inside the span but are equal in both
    // buffers.
    if (!changes->Any()) {
        changes->first = first;
        changes->end = end;
    } else {
        if (first < changes->first) changes->first = first;
        if (end > changes->end) changes->end = end;
    }
}

} // namespace

std::uint64_t HeaderSize(const std::uint8_t* start, std::size_t got) {
    if (got < 30 || !GuidAt(start, kHeaderObject)) return 0;
    const std::uint64_t size = U64(start + 16);
    // The upper limit keeps a header within the callers' kMaxHeader buffers; the lower one is
    // where the walk over the objects begins.
    return size >= 30 && size <= kMaxHeader ? size : 0;
}

Changes FoldHeader(const std::uint8_t* header, std::size_t size, std::uint8_t* folded) {
    Changes changes;
    Parser parser(header);
    // Parsing finishes before any folding, so a malformed header leaves `folded` untouched and the
    // span empty.
    if (!parser.Parse(size)) return changes;
    changes.parsed = true;
    for (const auto& name : parser.found()) {
        for (const Value& v : name) {
            if (!v.found) continue;
            FoldValue(header, folded, v, &changes);
            // Only the preferred source is folded, even if its value needed no change; copies of
            // the name in later sources stay as they are.
            break;
        }
    }
    return changes;
}

} // namespace bound
