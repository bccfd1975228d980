// The held bytes rendered again with new values. A value of another length
// changes the size of its data atom and of every atom around it; the change is
// given to a free atom as near as can be, so that the bytes keep their length:
// in the meta that holds the ilst, else in udta, else in moov, else at the
// file's top level beside moov (held only when it is needed). At each of
// these a free atom beside the changed one is grown or shrunk; else, when 8
// bytes or more are freed, a new one is added after it; else the nearest other
// free atom there takes the change. Fewer than 8 bytes freed with no free
// atom to grow go up to the next level. A free atom that changes keeps the
// bytes the file has where it lay over free bytes before, and holds zero
// bytes elsewhere.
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
