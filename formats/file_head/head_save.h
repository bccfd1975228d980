// Saving a changed head: in place when it keeps its size, with one write of
// the span from the first to the last changed byte; otherwise by a new file
// written beside the old one and renamed over it. Both check first that the
// file is still the one read (identity, size, the head's bytes).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "file_layer.h"

namespace formats {

// The bytes that a save in place writes: [offset, offset + size) of the head.
struct HeadSpan {
    std::size_t offset = 0;
    std::size_t size = 0; // 0 when nothing differs
};

// Where `after` differs from `before`, two heads of the same size.
HeadSpan ChangedSpan(const std::vector<std::uint8_t>& before,
                     const std::vector<std::uint8_t>& after);

// Saves `after` over the head `before` of the file at `path`, whose state
// (identity, size, permissions) when read is `*stat`. On success `*stat` is
// the file's state after the save. WMED_E_CHANGED_ON_DISK, and nothing
// written, if the file is no longer the one read; a failed write
// WMED_E_WRITE with its cause, the file keeping its old bytes.
HRESULT SaveHead(wmeditor::FileLayer& layer, const WCHAR* path, wmeditor::FileStat* stat,
                 const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                 std::vector<std::uint8_t>* readBack);

} // namespace formats
