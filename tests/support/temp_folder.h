// Files for the tests: a fresh folder per test, whole-file reads and writes,
// and paths as the editor takes them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using Path16 = std::basic_string<WCHAR>;

// The system's temporary folder: TMPDIR, or /tmp.
std::filesystem::path TempRoot();

// A new empty folder under `root`, removed with everything in it when the
// object goes.
class TempFolder {
public:
    explicit TempFolder(const std::filesystem::path& root = TempRoot());
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A name in the folder.
    std::filesystem::path File(const std::string& name) const { return path_ / name; }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const;

private:
    std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);
// The path as the editor takes it: its bytes as UTF-16, by the program's own
// rule for Linux names.
Path16 Wide(const std::filesystem::path& path);
