#include "fold_file.h"

#include "copies_outcome.h"
#include "header_values.h"

#include "platform.h"
#include "report.h"

namespace {

// Records the pass, and asks the editor as soon as the file is open whether it
// is protected: a preview writes nothing, so no refused write would tell.
class ToolRecorder final : public PassRecorder {
public:
    ToolRecorder(PassReport& report, IWMMetadataEditor* editor)
        : PassRecorder(report), editor_(editor) {}

    void Opened(HRESULT result) override {
        PassRecorder::Opened(result);
        if (FAILED(result)) return;
        IWMHeaderValues* values = nullptr;
        if (FAILED(editor_->QueryInterface(IID_IWMHeaderValues, reinterpret_cast<void**>(&values))))
            return;
        BOOL isProtected = FALSE;
        protected_ = SUCCEEDED(values->IsProtected(&isProtected)) && isProtected;
        values->Release();
    }
    bool IsProtected() const { return protected_; }

private:
    IWMMetadataEditor* editor_;
    bool protected_ = false;
};

std::string Shown(NativeView path) {
    std::string display;
    AppendDisplayPath(&display, path);
    return display;
}

bool AnyLeft(const PassReport& report) {
    for (const AttributeReport& attribute : report.attributes)
        if (LeftUnread(attribute)) return true;
    return false;
}

} // namespace

namespace {

// The pass of --tag and --every-copy, into `result`.
void FoldCopies(IWMMetadataEditor* editor, const FoundFile& file, PassMode mode,
                bool describeChanges, const CopySelection& selection, FoldScratch* scratch,
                FileResult* result) {
    CopyReport& report = scratch->copies;
    RunCopiesPass(editor, scratch->editorPath.c_str(), mode, selection, &report);
    const Classification classified = ClassifyCopies(report, file.origin);
    result->outcome = classified.outcome;
    if (classified.outcome == FileOutcome::PassedOver || classified.outcome == FileOutcome::Failed) {
        result->line = ProblemLine(Shown(file.path), classified.reason);
        return;
    }
    if (!describeChanges) return;
    if (classified.outcome == FileOutcome::Changed) {
        AppendDisplayPath(&result->line, file.path);
        AppendCopyChanges(result->line, report);
    }
    if (classified.reason)
        result->left = ProblemLine(Shown(file.path), classified.reason);
    else if (!report.left.empty())
        result->left = ProblemLine(Shown(file.path), CopiesLeftReasons(report).c_str());
}

} // namespace

void FoldFile(IWMMetadataEditor* editor, const FoundFile& file, PassMode mode,
              bool describeChanges, const CopySelection* selection, FoldScratch* scratch,
              FileResult* result) {
    result->line.clear();
    result->left.clear();
    if (file.problem) {
        result->outcome = FileOutcome::Failed;
        result->line = ProblemLine(Shown(file.path), file.problem);
        return;
    }

    EditorPath(file.path, &scratch->editorPath);
    if (selection)
        return FoldCopies(editor, file, mode, describeChanges, *selection, scratch, result);
    ToolRecorder recorder(scratch->report, editor);
    RunAttributePass(editor, scratch->editorPath.c_str(), mode, recorder);
    const PassReport& report = scratch->report;
    const Classification classified = ClassifyPass(report, file.origin, recorder.IsProtected());
    result->outcome = classified.outcome;
    switch (classified.outcome) {
    case FileOutcome::Changed:
    case FileOutcome::Left:
    case FileOutcome::Clean:
        if (!describeChanges) return;
        if (classified.outcome == FileOutcome::Changed) {
            AppendDisplayPath(&result->line, file.path);
            AppendChanges(result->line, report);
        }
        if (classified.reason)
            result->left = ProblemLine(Shown(file.path), classified.reason);
        else if (AnyLeft(report))
            result->left = LeftLine(Shown(file.path), report);
        return;
    case FileOutcome::PassedOver:
    case FileOutcome::Failed:
        break;
    }
    result->line = ProblemLine(Shown(file.path), classified.reason);
}
