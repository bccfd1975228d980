#include "fold_file.h"

#include "platform.h"
#include "report.h"

namespace {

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

void FoldFile(IWMMetadataEditor* editor, const FoundFile& file, PassMode mode,
              bool describeChanges, FoldScratch* scratch, FileResult* result) {
    result->line.clear();
    result->left.clear();
    if (file.problem) {
        result->outcome = FileOutcome::Failed;
        result->line = ProblemLine(Shown(file.path), file.problem);
        return;
    }

    EditorPath(file.path, &scratch->editorPath);
    RunAttributePass(editor, scratch->editorPath.c_str(), mode, &scratch->report);
    const PassReport& report = scratch->report;
    const Classification classified = ClassifyPass(report, file.origin);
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
        if (AnyLeft(report)) result->left = LeftLine(Shown(file.path), report);
        return;
    case FileOutcome::PassedOver:
    case FileOutcome::Failed:
        break;
    }
    result->line = ProblemLine(Shown(file.path), classified.reason);
}
