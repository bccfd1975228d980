// A Vorbis comment list (the vendor string, then length-prefixed fields
// "NAME=value", all little-endian), parsed into offsets, and rendered again
// with some values replaced. FLAC and Ogg carry it; what follows the list in
// its container (Vorbis's framing bit, Opus padding) is the container's.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vorbis {

// One field: bytes [at, end) of the list, its 4-byte length first.
struct CommentField {
    std::size_t at = 0;
    std::size_t nameEnd = 0; // the '=' after the name; `end` when there is none
    std::size_t end = 0;
    std::size_t valueBegin() const { return nameEnd == end ? end : nameEnd + 1; }
};

struct CommentList {
    std::size_t vendorEnd = 0; // just past the vendor string
    std::vector<CommentField> fields;
    std::size_t end = 0;       // just past the last field
};

// Parses the list at the start of `bytes`. WMED_E_DAMAGED if a length runs
// past them; WMED_E_LIMIT past the limits (comment_limits.h).
HRESULT ParseCommentList(const std::uint8_t* bytes, std::size_t size, CommentList* list);

// The field's name and value, as stored.
std::string_view FieldName(const std::uint8_t* bytes, const CommentField& field);
std::string_view FieldValue(const std::uint8_t* bytes, const CommentField& field);

// True if `name` is `wanted` ignoring ASCII letter case, as the format says.
bool SameFieldName(std::string_view name, std::string_view wanted);

// A new value for the field at `index`.
struct Replacement {
    std::size_t index;
    std::string_view value;
};

// The list of `bytes` with each replacement's value in place of its field's
// (`replacements` in increasing index order), and every byte after the list
// as it was. False if a field would exceed what its length can say.
bool RenderCommentList(const std::uint8_t* bytes, std::size_t size, const CommentList& list,
                       const std::vector<Replacement>& replacements,
                       std::vector<std::uint8_t>* out);

} // namespace vorbis
