// The command line of tarnwick-fold.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "system.h"

struct Options {
    bool dryRun = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    bool firstCopy = false;        // the dialog's rules: the first copy of each exact name
    bool everyCopy = false;        // --every-copy was given (the default, said aloud)
    bool check = false;            // a dry run whose exit status says if anything would change
    // --files-from: a list of paths, one a line ("-" for the standard input);
    // with nulSeparated (-0) separated by NULs.
    std::filesystem::path filesFrom;
    bool hasFilesFrom = false;
    bool nulSeparated = false;
    // The journal: in the journal folder unless --journal names the file;
    // none with --no-journal or a dry run.
    std::filesystem::path journal;
    bool noJournal = false;
    // --undo: undo the run of the journal named (the one path), or of the
    // latest journal not undone. --runs: list the journals.
    bool undo = false;
    bool runs = false;
    std::vector<std::filesystem::path> tags; // more names to fold (--tag), as given
    unsigned jobs = 0; // 0: one per core the process may use
    std::vector<std::filesystem::path> paths;
};

inline constexpr unsigned kMaxJobs = 1024;

// The exit status of --check when a file would change and nothing failed.
inline constexpr int kExitWouldChange = 3;

// Parses the arguments after the program's name. On bad usage returns false
// and sets *error to a one-line message.
bool ParseOptions(const std::vector<Argument>& arguments, Options* options, std::string* error);
