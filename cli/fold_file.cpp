#include "fold_file.h"

#include "copies_outcome.h"
#include "output_lines.h"
#include "system.h"

namespace {

std::string ShownPath(NativeView path) {
    std::string display;
    AppendDisplayPath(&display, path);
    EscapeControls(display, 0);
    return display;
}

// What the file's result says, from its outcome: the problem line, or the
// change line and the line for tags left (when they are described).
// `anyLeft` says whether the pass left a tag unfolded.
template <typename AppendChanges, typename WriteLeftLine>
void FillResult(const FoundFile& file, const Classification& classified, bool describeChanges,
              bool anyLeft, AppendChanges appendChanges, WriteLeftLine writeLeftLine,
              FileResult* result) {
    result->outcome = classified.outcome;
    if (classified.outcome == FileOutcome::PassedOver || classified.outcome == FileOutcome::Failed) {
        result->line = ProblemLine(ShownPath(file.path), classified.reason);
        return;
    }
    result->tagsLeft = classified.reason || anyLeft;
    if (!describeChanges) return;
    if (classified.outcome == FileOutcome::Changed) {
        AppendDisplayPath(&result->line, file.path);
        EscapeControls(result->line, 0);
        appendChanges(result->line);
    }
    if (classified.reason)
        result->left = ProblemLine(ShownPath(file.path), classified.reason);
    else if (anyLeft)
        writeLeftLine(&result->left);
}

// The pass of --tag and --every-copy, into `result`.
void FoldCopies(IWMMetadataEditor* editor, const FoundFile& file, PassMode mode,
                bool describeChanges, const CopySelection& selection, WorkerBuffers* buffers,
                FileResult* result) {
    const CopyReport& report = buffers->copies;
    RunCopiesPass(editor, buffers->editorPath.c_str(), mode, selection, &buffers->copies);
    FillResult(
        file, ClassifyCopies(report, file.origin), describeChanges, !report.left.empty(),
        [&](std::string& line) { AppendCopyChanges(line, report); },
        [&](std::string* left) {
            *left = ProblemLine(ShownPath(file.path), CopiesLeftReasons(report).c_str());
        },
        result);
}

} // namespace

void FoldFile(IWMMetadataEditor* editor, const FoundFile& file, PassMode mode,
              bool describeChanges, const CopySelection* selection, WorkerBuffers* buffers,
              FileResult* result) {
    result->line.clear();
    result->left.clear();
    result->tagsLeft = false;
    if (file.problem) {
        result->outcome = file.problemPassesOver ? FileOutcome::PassedOver : FileOutcome::Failed;
        result->line = ProblemLine(ShownPath(file.path), file.problem);
        return;
    }

    EditorPath(file.path, &buffers->editorPath);
    if (selection)
        return FoldCopies(editor, file, mode, describeChanges, *selection, buffers, result);
    RunAttributePass(editor, buffers->editorPath.c_str(), mode, &buffers->report);
    const PassReport& report = buffers->report;
    FillResult(
        file, ClassifyPass(report, file.origin), describeChanges, AnyLeftUnfolded(report),
        [&](std::string& line) { AppendChanges(line, report); },
        [&](std::string* left) { *left = LeftLine(ShownPath(file.path), report); }, result);
}
