// The file as the editor last read or wrote it, and the check that both ways
// of saving make before they write: the file open for writing is still that
// file, with the same identity, size and header bytes; if not, they return
// WMED_E_CHANGED_ON_DISK and write nothing. Nothing here knows the format:
// `header` is whatever bytes the format's editor read, at `headerAt` (its
// leading bytes, or any run of the file that the save depends on), and
// `alsoHeld` any further runs it relies on, checked the same way.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "file_layer.h"

namespace wmeditor {

// A run of the file's bytes as read, and where it lies.
struct HeldRun {
    std::uint64_t offset;
    const std::vector<std::uint8_t>* bytes;
};

// The file as the editor last read or wrote it.
struct SavedFile {
    const WCHAR* path;
    FileStat stat;                      // identity, size and permissions
    const std::vector<std::uint8_t>* header; // its header as read
    std::uint64_t headerAt = 0;              // where `header` lies in the file
    std::vector<HeldRun> alsoHeld = {};      // other runs that must still be as read
};

// Opens the file for writing and checks it (see CheckUnchanged); on failure
// nothing stays open. `readBack` is the caller's buffer for the header read
// back.
HRESULT OpenUnchanged(FileLayer& layer, const SavedFile& file, std::vector<std::uint8_t>* readBack,
                      FileHandle* handle);

// The open file is still the one the editor read: same identity, same size,
// the same bytes at `headerAt` and in each run of `alsoHeld`, read in that
// order.
HRESULT CheckUnchanged(FileLayer& layer, FileHandle handle, const SavedFile& file,
                       std::vector<std::uint8_t>* readBack);

// Writes all of `data`; a short write is a full disk (IoStatus::NoSpace).
IoStatus WriteWhole(FileLayer& layer, FileHandle handle, std::uint64_t offset,
                    const std::uint8_t* data, std::size_t size);

// Copies `size` bytes from one open file to another: by the system where it
// can (CopyRange), else through a buffer. A file that ends before `size` is an
// input/output error.
IoStatus CopyWhole(FileLayer& layer, FileHandle from, std::uint64_t fromOffset, FileHandle to,
                   std::uint64_t toOffset, std::uint64_t size);

} // namespace wmeditor
