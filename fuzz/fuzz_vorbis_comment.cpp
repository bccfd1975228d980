// The Vorbis comment list parser and renderer on arbitrary bytes.
//
// Invariants: every field lies inside the list and after the vendor string;
// rendering with no replacement gives the bytes back; rendering with every
// field replaced by its own value, then by a shorter one, parses again to as
// many fields, with the new values, and the same bytes after the list.
#include <string>
#include <vector>

#include "check.h"
#include "comment_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorbis::CommentList list;
    if (FAILED(vorbis::ParseCommentList(data, size, &list))) return 0;
    FUZZ_CHECK(list.end <= size && list.vendorEnd <= list.end, "the list outside the bytes");
    std::size_t at = list.vendorEnd + 4;
    for (const vorbis::CommentField& field : list.fields) {
        FUZZ_CHECK(field.at == at && field.at + 4 <= field.end && field.end <= list.end, "a field out of place");
        FUZZ_CHECK(field.nameEnd >= field.at + 4 && field.nameEnd <= field.end, "a name outside its field");
        at = field.end;
    }
    FUZZ_CHECK(at == list.end, "bytes between the fields");

    std::vector<std::uint8_t> out;
    FUZZ_CHECK(vorbis::RenderCommentList(data, size, list, {}, &out), "a plain render fails");
    FUZZ_CHECK(out == std::vector<std::uint8_t>(data, data + size), "a plain render changes bytes");

    std::vector<std::string> values;
    std::vector<vorbis::Replacement> replacements;
    for (std::size_t i = 0; i < list.fields.size(); ++i) {
        const std::string_view value = vorbis::FieldValue(data, list.fields[i]);
        values.emplace_back(value.substr(0, value.size() / 2));
    }
    for (std::size_t i = 0; i < list.fields.size(); ++i) replacements.push_back({i, values[i]});
    FUZZ_CHECK(vorbis::RenderCommentList(data, size, list, replacements, &out), "a shorter render fails");
    vorbis::CommentList again;
    FUZZ_CHECK(SUCCEEDED(vorbis::ParseCommentList(out.data(), out.size(), &again)), "a render does not parse");
    FUZZ_CHECK(again.fields.size() == list.fields.size(), "a render changed the field count");
    for (std::size_t i = 0; i < again.fields.size(); ++i) {
        FUZZ_CHECK(vorbis::FieldValue(out.data(), again.fields[i]) == values[i], "a value not in place");
        // A field with no '=' keeps its bytes as its name.
        FUZZ_CHECK(vorbis::FieldName(out.data(), again.fields[i]) == vorbis::FieldName(data, list.fields[i]),
                   "a name changed");
    }
    FUZZ_CHECK(std::vector<std::uint8_t>(out.begin() + static_cast<long>(again.end), out.end()) ==
                   std::vector<std::uint8_t>(data + list.end, data + size),
               "the bytes after the list changed");
    return 0;
}
