// The lines that tarnwick-fold prints.
#pragma once

#include <cstddef>
#include <string>

#include "journal_entry.h"
#include "pass_report.h"

inline constexpr const char* kProgramName = "tarnwick-fold";

struct Tally {
    std::size_t changed = 0;
    std::size_t clean = 0;
    std::size_t passedOver = 0;
    std::size_t failed = 0;
    std::size_t leftUnchanged = 0;       // nothing changed and a tag left as it is
    std::size_t changedWithTagsLeft = 0; // of `changed`, those with a tag left as it is
    // The parts above `changedWithTagsLeft` add up to it.
    std::size_t otherCopiesLeft = 0; // with --first-copy: files with copies players show left
    std::size_t Scanned() const { return changed + clean + leftUnchanged + passedOver + failed; }
};

// The standard output's line for a changed file is its path, then what this
// appends: for each changed attribute a tab and "Name: old → new". Control
// characters in the values are shown as \t, \n, \r or \xHH, so the line
// stays one line.
void AppendChanges(std::string& line, const PassReport& report);
// The same changes, one label each ("Title", old, new, as shown).
void PassChangeLabels(const PassReport& report, std::vector<ChangeLabel>* labels);
// Appends a tab and "Name: old → new" for each label; `reversed` shows
// "Name: new → old" (an undo's line).
void AppendLabels(std::string& line, const std::vector<ChangeLabel>& labels,
                  bool reversed = false);

// Appends a value for a line: control characters as \t, \n, \r or \xHH. It
// ends at the first NUL unless `throughNuls`; then a NUL shows as \x00.
void AppendShownValue(std::string& out, const WCHAR* text, std::size_t units,
                      bool throughNuls = false);

// Shows the control characters of `text` from `from` on (a path's, as
// AppendDisplayPath gave it) as AppendShownValue does: \t, \n, \r or \xHH, so
// that a path keeps a line one line and its fields apart.
void EscapeControls(std::string& text, std::size_t from);

// The standard error's line for a file with tags left as they are, each with
// its reason; empty if there is none.
std::string LeftLine(const std::string& displayPath, const PassReport& report);

// The standard error's line for a file that was not processed.
std::string ProblemLine(const std::string& displayPath, const char* reason);

// The closing summary, for the standard error; an interrupted run says so.
std::string SummaryLine(const Tally& tally, bool dryRun, bool interrupted = false);

// The progress line, without its carriage return: files done against files
// found ("found so far" while the walk goes on), and the rate once the run
// has gone on for kProgressRateAfter seconds.
inline constexpr double kProgressRateAfter = 0.5;
std::string ProgressLine(std::size_t done, std::size_t found, bool walkDone, double seconds);

// The system's words for an error number, as the rest of the output words
// things ("no space left on device").
std::string SystemReason(int error);

// --help and --version.
std::string HelpText();
std::string VersionText();
