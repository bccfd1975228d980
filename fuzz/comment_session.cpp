// The file-level session of the FLAC and Ogg fuzz targets.
#include "comment_session.h"

#include <string>
#include <vector>

#include "check.h"
#include "comment_fold.h"
#include "input_file.h"

namespace {

// Takes one editor through open, fold, plan and flush on a scratch file, compares the file's bytes
// at each outcome, then reads the result with a second editor. Fields copies names and values into
// strings of their own, so a list taken before the flush can still be compared after it.
std::vector<std::pair<std::string, std::string>> Fields(const vorbis::CommentEditor& editor) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (std::size_t i = 0; i < editor.FieldCount(); ++i)
        fields.emplace_back(std::string(editor.Name(i)), std::string(editor.Value(i)));
    return fields;
}

} // namespace

void RunCommentSession(CommentEditorFactory create, const std::uint8_t* data, std::size_t size) {
    static const InputFile scratch;
    scratch.Write(data, size);
    const Bytes original(data, data + size);
    auto editor = create(wmeditor::DefaultFileLayer());
    if (FAILED(editor->Open(scratch.Path()))) {
        FUZZ_CHECK(scratch.Read() == original, "a refused file changed");
        return;
    }
    // Kept from before the flush, because afterwards the editor holds the head as saved.
    const std::size_t head = editor->Head().size();
    FUZZ_CHECK(head <= size, "a head past the file");
    FoldCommentFields(*editor);
    const auto expected = Fields(*editor);
    std::vector<std::uint8_t> planned;
    // Planned while the changes are still pending; after a successful flush there would be nothing
    // left to compare with.
    const HRESULT planHr = editor->PlanSave(&planned);
    const HRESULT hr = editor->Flush();
    const Bytes after = scratch.Read();
    FUZZ_CHECK(scratch.Strays().empty(), "left beside the file");
    if (FAILED(hr)) {
        FUZZ_CHECK(after == original, "a failed save changed the file");
        return;
    }
    // A 1000-byte file whose head grows from 200 to 260 bytes must end up 1060 long. This comes
    // first because the ranges below assume that `after` holds at least the planned head.
    FUZZ_CHECK(SUCCEEDED(planHr) && planned.size() + (size - head) == after.size(),
               "the save is not the one planned");
    FUZZ_CHECK(Bytes(after.begin(), after.begin() + static_cast<long>(planned.size())) == planned,
               "the head written is not the one planned");
    FUZZ_CHECK(Bytes(after.begin() + static_cast<long>(planned.size()), after.end()) ==
                   Bytes(original.begin() + static_cast<long>(head), original.end()),
               "a byte after the head changed");
    FUZZ_CHECK(Fields(*editor) == expected, "the editor's fields after the save are not those set");
    editor->Close();

    // A new editor has only the file to go by, so nothing kept in the first one's memory can hide
    // a bad save.
    auto again = create(wmeditor::DefaultFileLayer());
    FUZZ_CHECK(SUCCEEDED(again->Open(scratch.Path())), "a saved file does not open");
    FUZZ_CHECK(Fields(*again) == expected, "a saved file reads back other fields");
    FUZZ_CHECK(FoldCommentFields(*again) == 0, "a saved file has more to fold");
}
