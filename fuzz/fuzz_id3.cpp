// The ID3v2 parser and the editor's fold on arbitrary bytes.
//
// Invariants: no crash, no read outside the buffer (the sanitizers watch);
// on a parse, every frame lies inside the tag and every text byte where the
// model says; on a save, the file keeps its size and every byte after the
// tag, the tag keeps its size and reads again with every value as it was set
// (or as it was, where it was left). A file that the editor refuses keeps its
// bytes.
#include <cstring>
#include <vector>

#include "check.h"
#include "fold_to_half_width.h"
#include "id3_editor.h"
#include "id3_tag.h"
#include "metadata_editor.h"
#include "input_file.h"

namespace {

void CheckModel(const id3::Tag& tag, const std::uint8_t* data) {
    FUZZ_CHECK(tag.framesBegin <= tag.framesEnd && tag.framesEnd <= tag.paddingEnd &&
                   tag.paddingEnd <= tag.size,
               "the tag's parts out of order");
    std::size_t previous = tag.framesBegin;
    for (const id3::Frame& frame : tag.frames) {
        FUZZ_CHECK(frame.offset >= previous && frame.offset < frame.end && frame.end <= tag.framesEnd,
                   "a frame outside the frames");
        previous = frame.end;
        if (frame.text.empty()) continue;
        for (std::size_t i = 0; i < frame.text.size(); ++i) {
            const std::size_t at = frame.RawOffset(i);
            FUZZ_CHECK(at >= frame.offset && at < frame.end, "a text byte outside its frame");
            FUZZ_CHECK(data[at] == frame.text[i], "a text byte that is not where the model says");
        }
        for (const id3::TextValue& value : frame.values)
            FUZZ_CHECK(value.begin >= 1 && value.begin <= value.end && value.end <= frame.text.size(),
                       "a value outside its text");
    }
}

// Folds every value that can be set; `expected` gets each value as it must
// read after the save.
void FoldEvery(id3::Id3Editor* editor, std::vector<std::vector<WCHAR>>* expected) {
    expected->clear();
    for (std::size_t i = 0; i < editor->ValueCount(); ++i) {
        std::vector<WCHAR> units;
        editor->GetValue(i, &units);
        const std::vector<WCHAR> before = units;
        units.push_back(0);
        const bool folded = FoldToHalfWidth(units.data(), units.size());
        units.pop_back();
        const bool set = folded && editor->SetValue(i, units.data(), units.size()) == id3::SetResult::Set;
        expected->push_back(set ? units : before);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t tagSize = 0;
    if (SUCCEEDED(id3::TagSizeFrom(data, size, &tagSize)) && tagSize <= size) {
        id3::Tag tag;
        if (SUCCEEDED(id3::ParseTag(data, tagSize, &tag))) CheckModel(tag, data);
    }

    static const InputFile scratch;
    scratch.Write(data, size);
    id3::Id3Editor editor;
    const HRESULT opened = editor.Open(scratch.Path());
    if (FAILED(opened)) {
        FUZZ_CHECK(scratch.Read() == Bytes(data, data + size), "a refused file changed");
        return 0;
    }
    const std::size_t kept = editor.tag().size;
    std::vector<std::vector<WCHAR>> expected;
    FoldEvery(&editor, &expected);
    FUZZ_CHECK(SUCCEEDED(editor.Flush()), "a save of a file no one else touched failed");
    const Bytes after = scratch.Read();
    FUZZ_CHECK(after.size() == size, "the file's size changed");
    FUZZ_CHECK(std::memcmp(after.data() + kept, data + kept, size - kept) == 0,
               "a byte after the tag changed");
    id3::Id3Editor again;
    FUZZ_CHECK(SUCCEEDED(again.Open(scratch.Path())), "the saved tag does not read");
    FUZZ_CHECK(again.tag().size == kept, "the tag's size changed");
    FUZZ_CHECK(again.ValueCount() == expected.size(), "the saved tag has other values");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::vector<WCHAR> units;
        again.GetValue(i, &units);
        FUZZ_CHECK(units == expected[i], "a value that does not read as it was set");
    }
    FUZZ_CHECK(scratch.Strays().empty(), "a file left beside the scratch file");
    return 0;
}
