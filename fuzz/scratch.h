// The scratch file that the file-level fuzz targets write each input to: one
// private folder per process, one file in it, and a check that the editor left
// nothing else behind (a temporary file of the rewrite path, for example).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class ScratchFile {
public:
    ScratchFile();  // makes the private folder (aborts if it cannot)
    ~ScratchFile(); // removes the folder and whatever is in it

    // Replaces the file with exactly these bytes.
    void Write(const std::uint8_t* data, std::size_t size) const;
    Bytes Read() const;
    LPCWSTR Path() const { return widePath_.c_str(); }
    // The names in the folder other than the file itself.
    std::vector<std::string> Strays() const;

private:
    std::string folder_;
    std::string path_;
    std::u16string widePath_;
};
