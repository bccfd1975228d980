// Reading a file's Header Object through the file layer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "asf_header.h"
#include "file_layer.h"
#include "opened_file.h"

namespace wmeditor {

// Reads whole `size` bytes at `offset` unless the file ends first; *done says
// how many came.
IoStatus ReadFully(FileLayer& layer, FileHandle handle, std::uint64_t offset, std::uint8_t* buffer,
                   std::size_t size, std::size_t* done);

// The start of `bytes` bytes in `buffer` that begins on a page boundary: a
// read into memory just past one costs the system several times as much.
// The buffer grows if it must, and is not cleared.
std::uint8_t* PageAligned(std::vector<std::uint8_t>* buffer, std::size_t bytes);

// Opens the file and reads its Header Object (and the Data Object's GUID after
// it, nothing more of the media): one read of the first page, and for a header
// larger than that a Stat (its checks need the file's size) and a second read.
// Then parses it. On success `header` holds exactly the Header Object's bytes,
// `model` describes them and `file` holds the file open for reading, with its
// size or a lower bound of it (see OpenedFile), or, after that Stat, closed
// and identified. On failure, after a Stat that
// tells a folder, FIFO or device (WMED_E_NOT_REGULAR_FILE) from a damaged
// file, nothing stays open. `firstRead` is the caller's buffer for the first
// read, reused from file to file.
HRESULT ReadHeaderFile(FileLayer& layer, const WCHAR* path, std::vector<std::uint8_t>* firstRead,
                       std::vector<std::uint8_t>* header, AsfHeader* model, OpenedFile* file);

} // namespace wmeditor
