// What the run prints as the files come out of the work in walk order: the
// change lines on the standard output, the problem lines on the standard
// error, the progress line, and the tally for the summary. A failed write on
// the standard output (a reader that went away, a full disk) is noted, and
// nothing more is written there.
#pragma once

#include <cstddef>

#include "fold_file.h"
#include "options.h"
#include "progress.h"
#include "output_lines.h"

class RunOutput {
public:
    RunOutput(const Options& options, Progress& progress)
        : options_(options), progress_(progress) {}

    // Tallies and prints one file's result. False once the standard output
    // has failed.
    bool Emit(const FileResult& result);
    // Prints the summary (and why the standard output failed, if it did).
    // `interrupted`: the run stopped before its end (a signal, or the failed
    // standard output).
    void Finish(bool interrupted);

    const Tally& tally() const { return tally_; }
    std::size_t Emitted() const { return emitted_; }
    // The error of the failed write on the standard output, or 0.
    int OutputError() const { return outputError_; }

private:
    const Options& options_;
    Progress& progress_;
    Tally tally_;
    std::size_t emitted_ = 0;
    int outputError_ = 0;

    void PrintChange(const std::string& line);
    void PrintProblem(const std::string& line);
    void FlushOutput();
};
