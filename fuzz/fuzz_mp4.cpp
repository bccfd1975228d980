// The MP4 tag editor on arbitrary bytes written to a file: Open, the fold of
// the title, album and album artist, the plan, Flush.
//
// Invariants: a file that is not saved, or whose save fails, is byte-identical;
// a save in place keeps the length and changes no byte outside its one span;
// a rewrite is the old file with its moov, as read, replaced by the new one;
// a saved file reopens with as many values, each folded value reads back
// folded and needs no second fold, every other value reads as before; nothing
// but the file is left in its folder.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "fold_to_half_width.h"
#include "metadata_editor.h"
#include "mp4_editor.h"
#include "input_file.h"

namespace {

bool Folded(std::uint32_t item) {
    return item == mp4::FourCC("\xA9nam") || item == mp4::FourCC("\xA9" "alb") ||
           item == mp4::FourCC("aART");
}

// Every value's text, or a mark for one that is not text.
std::vector<mp4::Text> Texts(const mp4::Mp4Editor& editor) {
    std::vector<mp4::Text> texts;
    for (std::size_t i = 0; i < editor.Values().size(); ++i) {
        mp4::Text text;
        if (FAILED(editor.GetText(i, &text))) text = u"\xFFFF<not text>";
        texts.push_back(text);
    }
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const InputFile file;
    file.Write(data, size);
    const Bytes original(data, data + size);

    mp4::Mp4Editor editor;
    if (FAILED(editor.Open(file.Path()))) {
        FUZZ_CHECK(file.Read() == original, "a refused file changed");
        return 0;
    }
    std::vector<mp4::Text> expected = Texts(editor);
    int folded = 0;
    for (std::size_t i = 0; i < editor.Values().size(); ++i) {
        mp4::Text text;
        if (!Folded(editor.Values()[i].item) || FAILED(editor.GetText(i, &text))) continue;
        text.push_back(0);
        if (!FoldToHalfWidth(text.data(), text.size())) continue;
        FUZZ_CHECK(SUCCEEDED(editor.SetText(i, text.data(), text.size() - 1)), "a folded text is refused");
        text.pop_back();
        expected[i] = text;
        ++folded;
    }
    const mp4::SavePlan* plan = nullptr;
    const HRESULT planned = editor.Plan(&plan);
    mp4::SavePlan kept;
    if (SUCCEEDED(planned)) kept = *plan;
    const HRESULT flushed = editor.Flush();
    editor.Close();
    const Bytes after = file.Read();
    FUZZ_CHECK(file.Strays().empty(), "something was left beside the file");
    FUZZ_CHECK(SUCCEEDED(planned) || FAILED(flushed), "Flush saved what could not be planned");
    if (FAILED(flushed) || folded == 0 || kept.kind == mp4::SaveKind::Nothing) {
        FUZZ_CHECK(after == original, "a file not saved changed");
        return 0;
    }
    if (kept.kind == mp4::SaveKind::InPlace) {
        FUZZ_CHECK(after.size() == original.size(), "a save in place changed the length");
        FUZZ_CHECK(kept.offset + kept.written.size() <= after.size(), "the span runs past the file");
        for (std::size_t i = 0; i < after.size(); ++i) {
            const bool inside = i >= kept.offset && i - kept.offset < kept.written.size();
            FUZZ_CHECK(inside ? after[i] == kept.written[i - kept.offset] : after[i] == original[i],
                       "a byte outside the span changed, or the span is not what was planned");
        }
    }
    if (kept.kind == mp4::SaveKind::Rewrite) {
        // The new file is the old one with its moov, as read, replaced.
        const auto start = static_cast<std::ptrdiff_t>(kept.offset);
        const std::size_t end = kept.offset + kept.before.size();
        FUZZ_CHECK(end <= original.size() &&
                       std::equal(kept.before.begin(), kept.before.end(), original.begin() + start),
                   "the replaced moov is not the file's");
        Bytes expected(original.begin(), original.begin() + start);
        expected.insert(expected.end(), kept.moov.begin(), kept.moov.end());
        expected.insert(expected.end(), original.begin() + static_cast<std::ptrdiff_t>(end), original.end());
        FUZZ_CHECK(after == expected, "a rewrite changed more than moov");
    }
    mp4::Mp4Editor reader;
    FUZZ_CHECK(SUCCEEDED(reader.Open(file.Path())), "a saved file does not reopen");
    FUZZ_CHECK(reader.Values().size() == expected.size(), "a saved file has other values");
    FUZZ_CHECK(Texts(reader) == expected, "a value does not read back as saved");
    return 0;
}
