// The ID3v2 editor's limits, in one place. Real tags are far below them; a tag
// above them is passed over unchanged.
#pragma once

#include <cstddef>

namespace id3 {

// The whole tag, header and footer included. A tag with a large cover picture
// is a few MiB; the format allows 256 MiB.
inline constexpr std::size_t kMaxTagBytes = 64u * 1024 * 1024;
// Frames in one tag.
inline constexpr std::size_t kMaxFrames = 16384;
// Text values in one tag, over all its text frames.
inline constexpr std::size_t kMaxValues = 65536;

} // namespace id3
