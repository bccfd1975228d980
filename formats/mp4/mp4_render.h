// The held bytes rendered again with new values. A value of another length
// changes the size of its data atom and of every atom around it; the change is
// given to a free atom as near as can be, so that the bytes keep their length:
// in the meta that holds the ilst (a free atom grown or shrunk, or a new one
// added when 8 bytes or more are freed), else in udta, else in moov, else in a
// free atom of the file's top level beside moov. Free atoms that change hold
// zero bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "mp4_tree.h"

namespace mp4 {

using Bytes = std::vector<std::uint8_t>;

// `values[i]` is the new bytes of value i, or null to keep them.
struct RenderInput {
    const std::uint8_t* bytes; // what the tree was parsed from
    const Tree* tree;
    const std::vector<const Bytes*>* values;
};

enum class Fit {
    SameLength, // `out` has the length of the held bytes
    Resized,    // no free atom could take the change: `out` is longer or shorter
    TooLarge,   // an atom's size no longer fits its header's form
};

Fit Render(const RenderInput& input, Bytes* out);

} // namespace mp4
