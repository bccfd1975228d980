// The paths of --files-from: a list of paths, one a line or NUL-separated,
// from a file or the standard input.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Splits the list's bytes into paths, appended to `paths`: at each newline
// (a carriage return before it is dropped), or with `nulSeparated` at each
// NUL. Empty entries are left out. The bytes are the paths' own on Linux and
// UTF-8 on Windows.
void SplitPathList(std::string_view bytes, bool nulSeparated,
                   std::vector<std::filesystem::path>* paths);

// Reads the list from `file` ("-": the standard input) and appends its paths.
// False if it cannot be read, with the reason in *error.
bool ReadPathList(const std::filesystem::path& file, bool nulSeparated,
                  std::vector<std::filesystem::path>* paths, std::string* error);
