// Runs the attribute pass on a file and sorts what became of it. Every
// robustness case ends in one of these; Broken is always a fault.
#pragma once

#include <string>

#include "pass_report.h"
#include "temp_folder.h"

enum class Outcome {
    Refused,   // Open failed; the file is byte-identical
    Untouched, // opened, nothing to fold, byte-identical
    Folded,    // saved; differs only by folding, and reads back folded
    Broken,    // anything else: changed bytes that folding does not explain,
               // a file left beside it, a save that does not read back
};
const char* OutcomeName(Outcome outcome);

struct PassRun {
    Outcome outcome;
    PassReport report;
    Bytes before;
    Bytes after;
    std::string why; // for Broken
};

// Writes `bytes` to a file in `dir`, runs the pass (writing), and sorts the result.
PassRun RunPassOn(const TempFolder& dir, const Bytes& bytes);
