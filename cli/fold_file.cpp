#include "fold_file.h"

#include "platform.h"
#include "report.h"

FileResult FoldFile(IWMMetadataEditor* editor, const WorkItem& item, PassMode mode,
                    PassReport* report, bool describeChanges) {
    if (item.problem)
        return {FileOutcome::Failed, ProblemLine(DisplayPath(item.path), item.problem), {}};

    const WString path = EditorPath(item.path);
    RunAttributePass(editor, path.c_str(), mode, report);
    const Classification result = ClassifyPass(*report, item.origin);
    switch (result.outcome) {
    case FileOutcome::Changed:
    case FileOutcome::Left:
    case FileOutcome::Clean: {
        FileResult done{result.outcome, {}, {}};
        if (!describeChanges) return done;
        const std::string shown = DisplayPath(item.path);
        if (result.outcome == FileOutcome::Changed) done.line = ChangeLine(shown, *report);
        done.left = LeftLine(shown, *report);
        return done;
    }
    case FileOutcome::PassedOver:
    case FileOutcome::Failed:
        break;
    }
    return {result.outcome, ProblemLine(DisplayPath(item.path), result.reason), {}};
}
