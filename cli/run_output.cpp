// The run's output in walk order, the tally and the summary.
#include "run_output.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void PrintLine(std::FILE* stream, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
}

} // namespace

void RunOutput::FlushOutput() {
    if (outputError_) return;
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) outputError_ = errno ? errno : EIO;
}

void RunOutput::PrintChange(const std::string& line) {
    if (outputError_) return;
    errno = 0;
    PrintLine(stdout, line);
    if (std::ferror(stdout)) outputError_ = errno ? errno : EIO;
}

// A line on the standard error follows every line before it on the standard
// output, also when both go to one file.
void RunOutput::PrintProblem(const std::string& line) {
    FlushOutput();
    PrintLine(stderr, line);
}

bool RunOutput::Emit(const FileResult& result) {
    switch (result.outcome) {
    case FileOutcome::Changed:
        ++tally_.changed;
        if (result.tagsLeft) ++tally_.changedWithTagsLeft;
        if (!options_.quiet) {
            progress_.Clear();
            PrintChange(result.line);
        }
        break;
    case FileOutcome::Clean:
        ++tally_.clean;
        break;
    case FileOutcome::Left:
        ++tally_.leftUnchanged;
        break;
    case FileOutcome::PassedOver:
        ++tally_.passedOver;
        if (!options_.quiet) {
            progress_.Clear();
            PrintProblem(result.line);
        }
        break;
    case FileOutcome::Failed:
        ++tally_.failed;
        progress_.Clear();
        PrintProblem(result.line);
        break;
    }
    if (result.otherCopiesLeft) ++tally_.otherCopiesLeft;
    if (!result.left.empty()) {
        progress_.Clear();
        PrintProblem(result.left);
    }
    ++emitted_;
    return outputError_ == 0;
}

void RunOutput::Finish(bool interrupted) {
    progress_.Clear();
    FlushOutput();
    // Quiet or not, a run that ended early says how far it came.
    if (!options_.quiet || interrupted)
        PrintProblem(SummaryLine(tally_, options_.dryRun, interrupted));
    if (outputError_)
        PrintLine(stderr, std::string(kProgramName) + ": standard output: " + SystemReason(outputError_));
    std::fflush(stderr);
}
