#include "fold_file.h"

#include "platform.h"
#include "report.h"

FileResult FoldFile(IWMMetadataEditor* editor, const WorkItem& item, PassMode mode,
                    PassReport* report, bool describeChanges) {
    if (item.problem)
        return {FileOutcome::Failed, ProblemLine(DisplayPath(item.path), item.problem)};

    const WString path = EditorPath(item.path);
    RunAttributePass(editor, path.c_str(), mode, report);
    const Classification result = ClassifyPass(*report, item.origin);
    switch (result.outcome) {
    case FileOutcome::Changed:
        if (!describeChanges) return {result.outcome, {}};
        return {result.outcome, ChangeLine(DisplayPath(item.path), *report)};
    case FileOutcome::Clean:
        return {result.outcome, {}};
    case FileOutcome::PassedOver:
    case FileOutcome::Failed:
        break;
    }
    return {result.outcome, ProblemLine(DisplayPath(item.path), result.reason)};
}
