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
    bool everyCopy = false;        // every copy of each name, in any letter case
    std::vector<std::filesystem::path> tags; // more names to fold (--tag), as given
    unsigned jobs = 0; // 0: one per core
    std::vector<std::filesystem::path> paths;
};

inline constexpr unsigned kMaxJobs = 1024;

// Parses the arguments after the program's name. On bad usage returns false
// and sets *error to a one-line message.
bool ParseOptions(const std::vector<Argument>& arguments, Options* options, std::string* error);
