// One file of the run: the pass over it, and what is to be printed about it.
#pragma once

#include <string>

#include "pass_report.h"
#include "file_outcome.h"
#include "file_walk.h"

struct FileResult {
    FileOutcome outcome;
    std::string line; // the change line, or the problem line; empty when clean
    std::string left; // the line for tags left as they are, or empty
};

// Runs the pass over the item with the worker's editor. `report` is the
// worker's scratch space. Without `describeChanges` a changed file gets no
// change line and no line for tags left (nobody will print them).
FileResult FoldFile(IWMMetadataEditor* editor, const WorkItem& item, PassMode mode,
                    PassReport* report, bool describeChanges);
