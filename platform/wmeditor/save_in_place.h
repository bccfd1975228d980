// The save of a header that kept its size: only the changed bytes, in place.
#pragma once

#include "saved_file.h"

namespace wmeditor {

// For a header of the same size: writes the bytes from the first to the last
// that differ, with one write, and nothing else (SaveSpanInPlace of them).
HRESULT SaveInPlace(FileLayer& layer, const SavedFile& file,
                    const std::vector<std::uint8_t>& newHeader,
                    std::vector<std::uint8_t>* readBack);

// Writes the `size` bytes at `written` at `offset`, with one write, where the
// file holds the `size` bytes at `before` (inside a run the file holds). A
// failed or short write is undone by writing `before` back; the result is
// then WMED_E_WRITE. Nothing is opened when `size` is 0.
// Layer calls: OpenWrite, Stat, ReadAt (until each held run is read), WriteAt,
// [WriteAt of the old bytes on failure], Close.
HRESULT SaveSpanInPlace(FileLayer& layer, const SavedFile& file, std::uint64_t offset,
                        const std::uint8_t* before, const std::uint8_t* written, std::size_t size,
                        std::vector<std::uint8_t>* readBack);

} // namespace wmeditor
