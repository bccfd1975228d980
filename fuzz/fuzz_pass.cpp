// The whole attribute pass on arbitrary bytes written to a file.
//
// Invariants: a preview never changes the file; a file the pass did not save,
// or whose save failed, is byte-identical; a saved file has the same length,
// differs only where a full-width unit became its ASCII form, reopens, reads
// back the folded values, and needs no second fold. Folding every text value
// by its place (IWMHeaderValues) keeps to the same rules. Nothing but the
// file is left in its folder.
#include <cstring>
#include <vector>

#include "check.h"
#include "fold_to_half_width.h"
#include "header_values.h"
#include "pass_report.h"
#include "fold_diff.h"
#include "metadata_editor.h"
#include "input_file.h"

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

// Folds every unit of every text value through IWMHeaderValues, each set by
// its place, and saves; returns how many units it folded. `flushed` says
// whether Flush ran and succeeded.
std::size_t FoldEveryValue(IWMMetadataEditor* editor, LPCWSTR path, bool* flushed) {
    *flushed = false;
    if (FAILED(editor->Open(path))) return 0;
    IWMHeaderValues* values = nullptr;
    FUZZ_CHECK(SUCCEEDED(editor->QueryInterface(IID_IWMHeaderValues,
                                                reinterpret_cast<void**>(&values))),
               "an open editor has no IWMHeaderValues");
    BOOL isProtected = FALSE;
    FUZZ_CHECK(SUCCEEDED(values->IsProtected(&isProtected)), "IsProtected failed");
    DWORD count = 0;
    FUZZ_CHECK(SUCCEEDED(values->GetValueCount(&count)), "GetValueCount failed");
    std::size_t folded = 0;
    std::vector<WCHAR> text;
    for (DWORD index = 0; index < count; ++index) {
        WMED_VALUE_PLACE place;
        DWORD nameUnits = 0, length = 0;
        WMT_ATTR_DATATYPE type;
        if (FAILED(values->GetValue(index, &place, nullptr, &nameUnits, &type, nullptr, &length)) ||
            type != WMT_TYPE_STRING || length < 2)
            continue;
        text.assign(length / 2 + 1, 0);
        DWORD read = length;
        FUZZ_CHECK(SUCCEEDED(values->GetValue(index, &place, nullptr, &nameUnits, &type,
                                              reinterpret_cast<BYTE*>(text.data()), &read)) &&
                       read == length,
                   "a value's size and its read disagree");
        // Unit by unit, so that a NUL inside the value does not end the fold.
        std::size_t changed = 0;
        for (std::size_t i = 0; i < length / 2; ++i)
            if (FoldToHalfWidth(&text[i], 1)) ++changed;
        if (!changed) continue;
        const HRESULT set =
            values->SetTextValue(index, reinterpret_cast<const BYTE*>(text.data()), length);
        FUZZ_CHECK(isProtected ? set == WMED_E_PROTECTED : SUCCEEDED(set),
                   "a text value of its own length was not set as it should be");
        if (SUCCEEDED(set)) folded += changed;
    }
    values->Release();
    if (folded) *flushed = SUCCEEDED(editor->Flush());
    editor->Close();
    return folded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const InputFile file;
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

    // Every copy of every text value, set by its place: the same in-place
    // save, and nothing left to fold after it.
    file.Write(data, size);
    bool flushed = false;
    FoldEveryValue(editor, file.Path(), &flushed);
    const Bytes everyCopy = file.Read();
    if (flushed) {
        FUZZ_CHECK(DiffersOnlyByFolding(original, everyCopy) && everyCopy != original,
                   "folding every value changed bytes that folding does not explain");
        FUZZ_CHECK(FoldEveryValue(editor, file.Path(), &flushed) == 0,
                   "a value folded by its place folds again");
    } else {
        FUZZ_CHECK(everyCopy == original, "a file not saved by its places changed");
    }
    FUZZ_CHECK(file.Strays().empty(), "a file was left beside the target");
    editor->Release();
    return 0;
}
