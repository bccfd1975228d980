// The file that the file-level fuzz targets write each input to: one file in
// a TempFolder of the process (memory-backed where the machine has one), and
// a check that the editor left nothing else beside it (a temporary file of
// the rewrite path, for example).
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"

class InputFile {
public:
    InputFile();

    // Replaces the file with exactly these bytes.
    void Write(const std::uint8_t* data, std::size_t size) const;
    Bytes Read() const { return ReadFile(path_); }
    LPCWSTR Path() const { return widePath_.c_str(); }
    // The names in the folder other than the file itself.
    std::vector<std::string> Strays() const;

private:
    TempFolder folder_;
    std::filesystem::path path_;
    Path16 widePath_;
};
