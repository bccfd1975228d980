// The whole attribute pass on arbitrary bytes written to a file.
//
// Invariants: a preview never changes the file; a file the pass did not save,
// or whose save failed, is byte-identical; a saved file has the same length,
// differs only where a full-width unit became its ASCII form, reopens, reads
// back the folded values, and needs no second fold. Nothing but the file is
// left in its folder.
#include <cstring>

#include "check.h"
#include "pass_report.h"
#include "fold_diff.h"
#include "metadata_editor.h"
#include "scratch.h"

namespace {

bool SameText(const AttributeReport& a, const WCHAR* text) {
    return std::memcmp(a.before, text, a.length) == 0;
}

void CheckReread(const PassReport& saved, const PassReport& reread) {
    FUZZ_CHECK(SUCCEEDED(reread.openResult), "a saved file does not reopen");
    for (int i = 0; i < kFoldedAttributeCount; ++i) {
        const AttributeReport& was = saved.attributes[i];
        const AttributeReport& now = reread.attributes[i];
        switch (was.outcome) {
        case AttributeOutcome::Folded:
            if (SUCCEEDED(was.writeResult)) {
                FUZZ_CHECK(now.outcome == AttributeOutcome::Clean, "a folded value folds again");
                FUZZ_CHECK(now.length == was.length && SameText(now, was.after),
                           "the saved value is not the folded one");
            } else {
                FUZZ_CHECK(now.outcome == AttributeOutcome::Folded && now.length == was.length &&
                               SameText(now, was.before),
                           "a refused write changed the value");
            }
            break;
        case AttributeOutcome::Clean:
            FUZZ_CHECK(now.outcome == AttributeOutcome::Clean && now.length == was.length &&
                           SameText(now, was.before),
                       "a value that needed nothing changed");
            break;
        default:
            FUZZ_CHECK(now.outcome == was.outcome, "an unread value changed its outcome");
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile file;
    file.Write(data, size);
    const Bytes original(data, data + size);

    IWMMetadataEditor* editor = nullptr;
    FUZZ_CHECK(SUCCEEDED(WMCreateEditor(&editor)) && editor, "no editor");

    static PassReport preview, saved, reread; // large; kept off the stack
    RunAttributePass(editor, file.Path(), PassMode::Preview, &preview);
    FUZZ_CHECK(file.Read() == original, "a preview changed the file");

    RunAttributePass(editor, file.Path(), PassMode::Write, &saved);
    FUZZ_CHECK(file.Strays().empty(), "a file was left beside the target");
    const Bytes after = file.Read();
    if (!saved.flushed || FAILED(saved.flushResult)) {
        FUZZ_CHECK(after == original, "a file that was not saved changed");
    } else {
        FUZZ_CHECK(DiffersOnlyByFolding(original, after),
                   "the save changed bytes that folding does not explain");
        RunAttributePass(editor, file.Path(), PassMode::Preview, &reread);
        CheckReread(saved, reread);
    }
    editor->Release();
    return 0;
}
