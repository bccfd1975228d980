// The runs of bytes in which the editor's copy of the header differs from the
// header on disk: what an in-place save writes, for IWMPendingSave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wmeditor {

struct ByteRun {
    std::size_t offset;
    std::size_t length;
};

// Every maximal run of differing bytes of two buffers of one size, in order,
// into *runs (cleared first).
void FindChangedRuns(const std::vector<std::uint8_t>& before,
                     const std::vector<std::uint8_t>& after, std::vector<ByteRun>* runs);

} // namespace wmeditor
