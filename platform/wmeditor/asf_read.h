// Reading a file's Header Object through the file layer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "asf_header.h"
#include "file_layer.h"

namespace wmeditor {

// Reads whole `size` bytes at `offset` unless the file ends first; *done says
// how many came.
IoStatus ReadFully(FileLayer& layer, FileHandle handle, std::uint64_t offset, std::uint8_t* buffer,
                   std::size_t size, std::size_t* done);

// The start of `bytes` bytes in `buffer` that begins on a page boundary: a
// read into memory just past one costs the system several times as much.
// The buffer grows if it must, and is not cleared.
std::uint8_t* PageAligned(std::vector<std::uint8_t>* buffer, std::size_t bytes);

// Opens the file, checks that it is a regular file before reading anything,
// reads its Header Object (and the Data Object's GUID after it, nothing more of
// the media), parses it and closes the file. On success `header` holds exactly
// the Header Object's bytes, `model` describes them and `stat` is the file's
// state when it was read. Nothing stays open either way. `firstRead` is the
// caller's buffer for the first read, reused from file to file.
HRESULT ReadHeaderFile(FileLayer& layer, const WCHAR* path, std::vector<std::uint8_t>* firstRead,
                       std::vector<std::uint8_t>* header, AsfHeader* model, FileStat* stat);

} // namespace wmeditor
