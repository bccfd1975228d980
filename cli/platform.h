// What the command-line tool needs from the operating system beyond the
// standard library. platform_posix.cpp has the Linux side and
// platform_windows.cpp the Windows side; main_posix.cpp and main_windows.cpp
// are the two entries (main, and wmain with the UTF-16 arguments).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "utf16.h"

// One argument as the program received it: its text, for option parsing and
// messages, and the same argument as a file-system path.
struct Argument {
    std::string text;
    std::filesystem::path path;
};

// The identity of a file: two paths with equal identities name the same file.
struct FileIdentity {
    std::uint64_t device;
    std::uint64_t file;
    bool operator==(const FileIdentity&) const = default;
};

// What a path names, following symbolic links, found with one look-up.
enum class PathKind {
    Missing, // nothing by that name
    Folder,
    File,    // anything else that exists
    Unknown, // it may exist, but cannot be looked at; `identity` is not set
};
PathKind LookUp(const std::filesystem::path& path, FileIdentity* identity);

// The path as the metadata editor takes it: NUL-terminated UTF-16 that the
// editor turns back into exactly this path.
WString EditorPath(const std::filesystem::path& path);

// The path as it is shown in the output: on Linux its bytes as they are.
std::string DisplayPath(const std::filesystem::path& path);

// True if the standard error stream is a terminal (for the progress line).
bool StderrIsTerminal();

// Readies the standard streams for the run. On Linux a reader that goes away
// (a closed pipe) must not end the run between two files.
void PrepareStandardStreams();
