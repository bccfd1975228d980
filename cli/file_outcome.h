// What became of one file, from the pass's report.
#pragma once

#include "pass_report.h"
#include "file_walk.h"

enum class FileOutcome {
    Changed,    // folded (or, in a preview, would be)
    Clean,      // nothing to fold
    PassedOver, // found in a walk and not a file to edit: not media, damaged
    Failed,     // named and not processed, unreadable, or its save failed
};

struct Classification {
    FileOutcome outcome;
    const char* reason; // in plain words, for PassedOver and Failed
};

// The plain reason for an editor's failure to open a file.
const char* OpenFailureReason(HRESULT openResult);

// Decides the outcome of one pass over a file of the given origin.
Classification ClassifyPass(const PassReport& report, ItemOrigin origin);

// True if the attribute is shown as changed: folded and, when written, written.
bool ShowsAsChanged(const AttributeReport& attribute);
