// One file of the run: its pass, its outcome and its lines.
#include "fold_file.h"

#include "copies_outcome.h"

#include <string>

#include "header_values.h"
#include "output_lines.h"
#include "system.h"

namespace {

// Records the pass; with --first-copy looks for the other copies as soon as
// the file is open, before the pass changes anything (it changes only the
// first copies); asks the gate before the save.
class ToolRecorder final : public PassRecorder {
public:
    // The pointers are borrowed and must outlive the pass. A null `firstCopyNames` turns off the
    // search for other copies, and a null `gate` lets the save go on unasked.
    ToolRecorder(PassReport& report, IWMMetadataEditor* editor,
                 const CopySelection* firstCopyNames, std::vector<OtherCopy>* otherCopies,
                 SaveGate* gate)
        : PassRecorder(report), editor_(editor), firstCopyNames_(firstCopyNames),
          otherCopies_(otherCopies), gate_(gate) {}

    void Opened(HRESULT result) override {
        // The base class records the result first, so the report has it even when the search below
        // is skipped.
        PassRecorder::Opened(result);
        if (FAILED(result) || !firstCopyNames_) return;
        IWMHeaderValues* values = nullptr;
        // An editor without this interface leaves the list of other copies as it was, which is
        // empty, since FoldFile clears it before the pass.
        if (FAILED(editor_->QueryInterface(IID_IWMHeaderValues, reinterpret_cast<void**>(&values))))
            return;
        FindOtherCopiesToFold(values, *firstCopyNames_, otherCopies_);
        // Gives back the reference that QueryInterface added.
        values->Release();
    }
    HRESULT Saving() override { return gate_ ? gate_->BeforeSave(editor_) : S_OK; }

private:
    IWMMetadataEditor* editor_;
    const CopySelection* firstCopyNames_;
    std::vector<OtherCopy>* otherCopies_;
    SaveGate* gate_;
};

std::string ShownPath(NativeView path) {
    std::string display;
    AppendDisplayPath(&display, path);
    EscapeControls(display, 0);
    return display;
}

// What the file's result says, from its outcome: the problem line, or the
// change line and the line for tags left (when they are described).
// `anyLeft` says whether the pass left a tag unfolded.
// `otherCopies`: the copies that the dialog's rules left and players show.
template <typename AppendChanges, typename WriteLeftLine>
void FillResult(const FoundFile& file, Classification classified, bool describeChanges,
              bool anyLeft, const std::vector<OtherCopy>& otherCopies,
              AppendChanges appendChanges, WriteLeftLine writeLeftLine, FileResult* result) {
    // With --first-copy a file may need nothing in its first copies and still hold others
    // unfolded, so it must not count as Clean. A Changed file stays Changed.
    if (classified.outcome == FileOutcome::Clean && !otherCopies.empty())
        classified.outcome = FileOutcome::Left;
    result->outcome = classified.outcome;
    // These outcomes need a reason that is not null, since it becomes the line. The two flags
    // below keep the false that FoldFile gave them.
    if (classified.outcome == FileOutcome::PassedOver || classified.outcome == FileOutcome::Failed) {
        result->line = ProblemLine(ShownPath(file.path), classified.reason);
        return;
    }
    // Both flags are set before the return for undescribed changes, so they hold even when no
    // lines are wanted.
    result->tagsLeft = classified.reason || anyLeft || !otherCopies.empty();
    // A reason here means that the whole file was left, so the first-copy rule is not what kept
    // the other copies.
    result->otherCopiesLeft = !otherCopies.empty() && !classified.reason;
    if (!describeChanges) return;
    if (classified.outcome == FileOutcome::Changed) {
        AppendDisplayPath(&result->line, file.path);
        // Done before the changes are appended, so that only the path passes through it here.
        EscapeControls(result->line, 0);
        appendChanges(result->line);
    }
    // A reason for the whole file takes the place of the reasons for single tags.
    if (classified.reason)
        result->left = ProblemLine(ShownPath(file.path), classified.reason);
    else if (anyLeft)
        writeLeftLine(&result->left);
    if (otherCopies.empty()) return;
    if (classified.reason) return; // protected: nothing is changed, whatever the rules
    // The other copies get a line of their own only if no tag was described above; otherwise they
    // follow on that line after "; ".
    if (result->left.empty())
        result->left = ProblemLine(ShownPath(file.path), ("left as it is: " + OtherCopiesReason(otherCopies)).c_str());
    else
        result->left += "; " + OtherCopiesReason(otherCopies);
}

// The pass of --tag and --every-copy, into `result`.
void FoldCopies(IWMMetadataEditor* editor, const FoundFile& file, const FoldSettings& settings,
                WorkerBuffers* buffers, FileResult* result, SaveGate* gate) {
    // Bound before the pass runs, but it is a reference to the report that the pass fills, so the
    // uses below see the finished one.
    const CopyReport& report = buffers->copies;
    RunCopiesPass(editor, buffers->editorPath.c_str(), settings.mode, *settings.selection,
                  &buffers->copies, settings.firstCopyNames != nullptr, gate);
    // The same steps as for the attribute pass, with the copy report's own classification and
    // wording; the other copies come from the report instead of a separate buffer.
    FillResult(
        file, ClassifyCopies(report, file.origin), settings.describeChanges,
        !report.left.empty(), report.otherCopies,
        [&](std::string& line) { AppendCopyChanges(line, report); },
        [&](std::string* left) {
            *left = ProblemLine(ShownPath(file.path), CopiesLeftReasons(report).c_str());
        },
        result);
}

} // namespace

// Needs at least one copy, or the text would begin with a comma; FillResult calls it only for a
// list that is not empty. Two copies give both names, each with its place in brackets, then ",
// copies that players show".
std::string OtherCopiesReason(const std::vector<OtherCopy>& copies) {
    std::string reason;
    for (const OtherCopy& copy : copies) {
        if (!reason.empty()) reason += ", ";
        AppendShownValue(reason, copy.name.data(), copy.name.size(), true); // NULs as \x00
        reason += " (" + PlaceName(copy.place) + ")";
    }
    reason += copies.size() == 1 ? ", a copy that players show" : ", copies that players show";
    reason += " (folded without --first-copy)";
    return reason;
}

// Takes the same `settings` as the FoldFile call before it, because `selection` decides which of
// the two reports that call filled. A file with a `problem` runs no pass, so the buffers then
// still hold an earlier file's report.
void LastChangeLabels(const FoldSettings& settings, const WorkerBuffers& buffers,
                      std::vector<ChangeLabel>* labels) {
    if (settings.selection)
        CopyChangeLabels(buffers.copies, labels);
    else
        PassChangeLabels(buffers.report, labels);
}

void FoldFile(IWMMetadataEditor* editor, const FoundFile& file, const FoldSettings& settings,
              WorkerBuffers* buffers, FileResult* result, SaveGate* gate) {
    // The result may be reused from one file to the next, so whatever the last file left in it is
    // cleared before any return.
    result->line.clear();
    result->left.clear();
    result->tagsLeft = false;
    result->otherCopiesLeft = false;
    if (file.problem) {
        result->outcome = file.problemPassesOver ? FileOutcome::PassedOver : FileOutcome::Failed;
        result->line = ProblemLine(ShownPath(file.path), file.problem);
        return;
    }

    EditorPath(file.path, &buffers->editorPath);
    if (settings.selection) return FoldCopies(editor, file, settings, buffers, result, gate);
    // The recorder fills this list only after a successful open. Without the clearing, a file that
    // fails to open would keep the copies of the file before it.
    buffers->otherCopies.clear();
    ToolRecorder recorder(buffers->report, editor, settings.firstCopyNames, &buffers->otherCopies,
                          gate);
    // The recorder writes into `buffers->report` and `buffers->otherCopies` during this call, so
    // both are read only after it.
    RunAttributePass(editor, buffers->editorPath.c_str(), settings.mode, recorder);
    const PassReport& report = buffers->report;
    FillResult(
        file, ClassifyPass(report, file.origin), settings.describeChanges,
        AnyLeftUnfolded(report), buffers->otherCopies,
        [&](std::string& line) { AppendChanges(line, report); },
        [&](std::string* left) { *left = LeftLine(ShownPath(file.path), report); }, result);
}
