// The first bytes of a file, read as a tag parser asks for them: through the
// editor's file layer, after one open for reading and one Stat, in as few
// reads as the parser's needs allow, never past a limit.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "file_layer.h"

namespace formats {

class FileHead {
public:
    FileHead() = default;
    ~FileHead() { Close(); }
    FileHead(const FileHead&) = delete;
    FileHead& operator=(const FileHead&) = delete;

    // Opens `path` for reading and takes its state. A path that names no
    // regular file is WMED_E_NOT_REGULAR_FILE and nothing is read; a failure
    // is WMED_E_CANNOT_READ (or WMED_E_BAD_PATH) with the system's cause.
    HRESULT Open(wmeditor::FileLayer& layer, const WCHAR* path, std::uint64_t limit);
    // A head that is already in memory: the first bytes of a file in `stat`'s
    // state, and nothing more to read (after a save, and for the fuzzers).
    void Adopt(const std::uint8_t* bytes, std::size_t size, const wmeditor::FileStat& stat);

    // Makes the first `size` bytes readable at data(), or as many as the file
    // has. WMED_E_LIMIT past the limit; a failed read WMED_E_CANNOT_READ with
    // its cause.
    HRESULT Need(std::uint64_t size);
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    const wmeditor::FileStat& stat() const { return stat_; }

    // Closes the file; the bytes read stay.
    void Close();

private:
    HRESULT Grow(std::size_t want);

    wmeditor::FileLayer* layer_ = nullptr;
    wmeditor::FileHandle handle_ = wmeditor::kNoHandle;
    wmeditor::FileStat stat_;
    std::uint64_t limit_ = 0;
    std::vector<std::uint8_t> storage_;
    std::uint8_t* data_ = nullptr; // in storage_, on a page boundary
    std::size_t size_ = 0;
};

} // namespace formats
