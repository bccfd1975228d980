// One file of the run: the pass over it, and what is to be printed about it.
#pragma once

#include <string>

#include "copies_pass.h"
#include "file_outcome.h"
#include "file_walk.h"
#include "pass_report.h"

struct FileResult {
    FileOutcome outcome = FileOutcome::Clean;
    std::string line; // the change line, or the problem line; empty when clean
    std::string left; // the line for tags left as they are, or empty
    bool tagsLeft = false; // a tag was left as it is (also when no line was made)
};

// A worker's space for one file at a time, kept from file to file.
struct WorkerBuffers {
    PassReport report;
    CopyReport copies;
    WString editorPath;
};

// Runs the pass over the file with the worker's editor, into `result` (whose
// lines keep their storage): the dialog's pass, or with a `selection` (--tag,
// --every-copy) the pass over the values it selects. Without
// `describeChanges` a changed file gets no change line and no line for tags
// left (nobody will print them).
void FoldFile(IWMMetadataEditor* editor, const FoundFile& file, PassMode mode,
              bool describeChanges, const CopySelection* selection, WorkerBuffers* buffers,
              FileResult* result);
