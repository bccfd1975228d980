// Parsing and rendering a Vorbis comment list.
#include "comment_list.h"

#include <cstring>

#include <byte_cursor.h>

#include "comment_limits.h"
#include "metadata_editor.h"

namespace vorbis {

namespace {

// Turns a comment list into offsets and later splices new values into a copy of it.
// ParseCommentList stores positions only, so FieldName, FieldValue and RenderCommentList must be
// given the same bytes that were parsed. RenderCommentList writes afresh only the fields being
// replaced, their lengths through AppendU32, and copies everything between and after them.
void AppendU32(std::uint32_t value, std::vector<std::uint8_t>* out) {
    for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

HRESULT ParseCommentList(const std::uint8_t* bytes, std::size_t size, CommentList* list) {
    *list = CommentList();
    if (size > kMaxCommentBytes) return WMED_E_LIMIT;
    bytes::ByteCursor cursor(bytes, size);
    const std::uint32_t vendor = cursor.U32();
    cursor.Skip(vendor);
    list->vendorEnd = cursor.position();
    const std::uint32_t count = cursor.U32();
    // This one check covers the vendor length, the skip over the vendor string and the count, so
    // none of them is relied on before it.
    if (!cursor.ok()) return WMED_E_DAMAGED;
    // Each field takes four bytes at least: a count past that is damage.
    if (count > cursor.remaining() / 4) return WMED_E_DAMAGED;
    if (count > kMaxFields) return WMED_E_LIMIT;
    list->fields.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        CommentField field;
        field.at = cursor.position();
        const std::uint32_t length = cursor.U32();
        const std::size_t begin = cursor.position();
        // The skip has to succeed before memchr below, which may read all `length` bytes from
        // `begin`.
        if (!cursor.Skip(length)) return WMED_E_DAMAGED;
        field.end = cursor.position();
        const void* equals = std::memchr(bytes + begin, '=', length);
        // Only the first '=' ends the name; later ones belong to the value. With "TITLE=Hi" at 20,
        // the length is 8, begin 24, nameEnd 29 and end 32, so the value starts at 30.
        field.nameEnd = equals ? static_cast<const std::uint8_t*>(equals) - bytes : field.end;
        list->fields.push_back(field);
    }
    list->end = cursor.position();
    return S_OK;
}

std::string_view FieldName(const std::uint8_t* bytes, const CommentField& field) {
    return {reinterpret_cast<const char*>(bytes) + field.at + 4, field.nameEnd - field.at - 4};
}

std::string_view FieldValue(const std::uint8_t* bytes, const CommentField& field) {
    return {reinterpret_cast<const char*>(bytes) + field.valueBegin(), field.end - field.valueBegin()};
}

bool SameFieldName(std::string_view name, std::string_view wanted) {
    if (name.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char a = name[i], b = wanted[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

bool RenderCommentList(const std::uint8_t* bytes, std::size_t size, const CommentList& list,
                       const std::vector<Replacement>& replacements,
                       std::vector<std::uint8_t>* out) {
    out->clear();
    out->reserve(size);
    std::size_t copied = 0; // bytes of the old list copied so far
    for (const Replacement& replacement : replacements) {
        const CommentField& field = list.fields[replacement.index];
        // A field with no '=' gets one before a value.
        const bool equals = field.nameEnd != field.end || !replacement.value.empty();
        const std::size_t nameBytes = field.nameEnd - field.at - 4;
        // Summed in 64 bits so that the check below sees the true length. Giving "TITLE=Hi" the
        // value "Hello" makes 5 + 1 + 5 = 11.
        const std::uint64_t length = nameBytes + equals + replacement.value.size();
        if (length > 0xFFFFFFFFu) return false;
        // Copies the untouched stretch since the last replacement. An index repeated or out of
        // order would put `copied` past `field.at` and make this range run backwards.
        out->insert(out->end(), bytes + copied, bytes + field.at);
        AppendU32(static_cast<std::uint32_t>(length), out);
        out->insert(out->end(), bytes + field.at + 4, bytes + field.nameEnd);
        if (equals) out->push_back('=');
        out->insert(out->end(), replacement.value.begin(), replacement.value.end());
        copied = field.end;
    }
    out->insert(out->end(), bytes + copied, bytes + size);
    return true;
}

} // namespace vorbis
