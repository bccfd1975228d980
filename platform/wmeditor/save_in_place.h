// The save of a header that kept its size: only the changed bytes, in place.
#pragma once

#include "saved_file.h"

namespace wmeditor {

// For a header of the same size: writes the bytes from the first to the last
// that differ, with one write, and nothing else. A failed or short write is
// undone by writing the old bytes back; the result is then WMED_E_WRITE.
// Layer calls: OpenWrite, Stat, ReadAt (until the header is read), WriteAt,
// [WriteAt of the old bytes on failure], Close.
HRESULT SaveInPlace(FileLayer& layer, const SavedFile& file,
                    const std::vector<std::uint8_t>& newHeader,
                    std::vector<std::uint8_t>* readBack);

} // namespace wmeditor
