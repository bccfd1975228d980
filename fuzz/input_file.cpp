// The fuzz targets' input file, in a temporary folder of their own.
#include "input_file.h"

#include <unistd.h>

#include <algorithm>

namespace {

// Memory-backed when the machine has it: the targets write a file per input.
std::filesystem::path FuzzTempRoot() {
    return access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm") : TempRoot();
}

constexpr const char* kInputName = "input.wma";

} // namespace

InputFile::InputFile()
    : folder_(FuzzTempRoot()), path_(folder_.File(kInputName)), widePath_(Wide(path_)) {}

void InputFile::Write(const std::uint8_t* data, std::size_t size) const {
    WriteFile(path_, Bytes(data, data + size));
}

std::vector<std::string> InputFile::Strays() const {
    std::vector<std::string> names = folder_.Names();
    names.erase(std::remove(names.begin(), names.end(), kInputName), names.end());
    return names;
}
