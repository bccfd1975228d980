// The attribute pass on a file, and what became of it.
#include "pass_outcome.h"

#include <cstring>
#include <memory>

#include "fold_diff.h"

// Writes the given bytes to a file, lets the attribute pass edit it, and judges the result from
// three sources: the pass's own report, the file's bytes before and after, and the names left in
// the folder. When the file did change, the bytes are compared first, and a second pass in preview
// mode, through the same editor, then confirms the values.
const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Refused: return "Refused";
    case Outcome::Untouched: return "Untouched";
    case Outcome::Folded: return "Folded";
    case Outcome::Broken: return "Broken";
    }
    return "?";
}

namespace {

// A saved file, opened again: what was folded reads back folded, and the rest
// reads back as it was.
std::string CheckReread(IWMMetadataEditor* editor, LPCWSTR path, const PassReport& saved) {
    auto reread = std::make_unique<PassReport>();
    RunAttributePass(editor, path, PassMode::Preview, reread.get());
    if (FAILED(reread->openResult)) return "the saved file does not reopen";
    for (int i = 0; i < kFoldedAttributeCount; ++i) {
        const AttributeReport& was = saved.attributes[i];
        const AttributeReport& now = reread->attributes[i];
        // A fold counts as written only if the editor also accepted the value. A refused one must
        // still read back as its old text and be reported as Folded again.
        const bool written = was.outcome == AttributeOutcome::Folded && SUCCEEDED(was.writeResult);
        const WCHAR* expected = written ? was.after : was.before;
        if (written && now.outcome != AttributeOutcome::Clean) return "a folded value folds again";
        if (!written && now.outcome != was.outcome) return "an unwritten value changed";
        // The lengths are compared first, so memcmp runs only on values of equal length.
        if ((now.outcome == AttributeOutcome::Clean || now.outcome == AttributeOutcome::Folded) &&
            (now.length != was.length || std::memcmp(now.before, expected, was.length) != 0))
            return "a value reads back wrong";
    }
    return "";
}

} // namespace

PassRun RunPassOn(const TempFolder& dir, const Bytes& bytes) {
    const auto path = dir.File("case.wma");
    WriteFile(path, bytes);
    const std::u16string wide = Wide(path);

    // The outcome starts as Broken, so a branch that finds a fault only has to set `why`.
    PassRun run{Outcome::Broken, {}, bytes, {}, ""};
    IWMMetadataEditor* editor = nullptr;
    if (FAILED(WMCreateEditor(&editor))) {
        run.why = "no editor";
        return run;
    }
    RunAttributePass(editor, wide.c_str(), PassMode::Write, &run.report);
    run.after = ReadFile(path);
    const PassReport& r = run.report;
    // Checked before the report is looked at, since a stray file is a fault even when the open was
    // refused or the save succeeded.
    if (dir.Names() != std::vector<std::string>{"case.wma"}) {
        run.why = "a file was left beside the target";
    } else if (FAILED(r.openResult)) {
        if (run.after == run.before) run.outcome = Outcome::Refused;
        else run.why = "a refused file changed";
    } else if (run.after == run.before) {
        // Opened and not changed: either nothing to fold, or the save failed
        // or wrote nothing (refused values), which leaves the file whole.
        run.outcome = r.changed ? Outcome::Refused : Outcome::Untouched;
        // A flush can succeed with every folded value refused, and the file then rightly stays as
        // it was. One accepted value is enough to make unchanged bytes a fault.
        if (r.changed && r.flushed && SUCCEEDED(r.flushResult)) {
            bool anyWritten = false;
            for (const AttributeReport& a : r.attributes)
                anyWritten |= a.outcome == AttributeOutcome::Folded && SUCCEEDED(a.writeResult);
            if (anyWritten) {
                run.outcome = Outcome::Broken;
                run.why = "a folded value was accepted and saved, but the file did not change";
            }
        }
    } else if (!r.flushed || FAILED(r.flushResult)) {
        run.why = "the file changed although the save failed or never ran";
    } else if (!DiffersOnlyByFolding(run.before, run.after)) {
        run.why = "the save changed bytes that folding does not explain";
    } else {
        // An empty reason means that every attribute agreed; otherwise the outcome stays Broken.
        run.why = CheckReread(editor, wide.c_str(), r);
        if (run.why.empty()) run.outcome = Outcome::Folded;
    }
    editor->Release();
    return run;
}
