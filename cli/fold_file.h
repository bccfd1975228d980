// One file of the run: the pass over it, and what is to be printed about it.
#pragma once

#include <string>

#include "copies_pass.h"
#include "file_outcome.h"
#include "file_walk.h"
#include "journal_entry.h"
#include "pass_report.h"

struct FileResult {
    FileOutcome outcome = FileOutcome::Clean;
    std::string line; // the change line, or the problem line; empty when clean
    std::string left; // the line for tags left as they are, or empty
    bool tagsLeft = false; // a tag was left as it is (also when no line was made)
    bool otherCopiesLeft = false; // --first-copy left copies that players show
};

// A worker's space for one file at a time, kept from file to file.
struct WorkerBuffers {
    PassReport report;
    CopyReport copies;
    std::vector<OtherCopy> otherCopies; // for the dialog's pass
    WString editorPath;
};

// How every file of the run is folded.
struct FoldSettings {
    PassMode mode = PassMode::Write;
    // Without it a changed file gets no change line and no line for tags left
    // (nobody will print them).
    bool describeChanges = true;
    // The values to fold (every copy, or --tag); null: the dialog's own pass.
    const CopySelection* selection = nullptr;
    // With --first-copy, the names whose other copies are looked for: a copy
    // that players show and the dialog's rules leave makes the file Left.
    const CopySelection* firstCopyNames = nullptr;
};

// Runs the pass over the file with the worker's editor, into `result` (whose
// lines keep their storage). A `gate` is asked right before the save.
void FoldFile(IWMMetadataEditor* editor, const FoundFile& file, const FoldSettings& settings,
              WorkerBuffers* buffers, FileResult* result, SaveGate* gate = nullptr);

// The changes of the last FoldFile that used `buffers`, one label each, as
// its change line shows them.
void LastChangeLabels(const FoldSettings& settings, const WorkerBuffers& buffers,
                      std::vector<ChangeLabel>* labels);

// The words for copies that the dialog's rules left: "title (Extended Content
// Description), a copy that players show (folded without --first-copy)".
std::string OtherCopiesReason(const std::vector<OtherCopy>& copies);
