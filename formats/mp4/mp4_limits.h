// The MP4 tag editor's limits, in one place. Real files are far below them; a
// file above them is passed over unchanged.
#pragma once

#include <cstddef>

namespace mp4 {

// Atoms at the top of the file, and children of moov.
inline constexpr std::size_t kMaxTopAtoms = 4096;
inline constexpr std::size_t kMaxMoovChildren = 4096;
// A udta read into memory: the tags, cover pictures included (a few MiB).
inline constexpr std::size_t kMaxUdtaBytes = 64u * 1024 * 1024;
// A moov read whole, for a save that must move atoms inside it or rewrite the
// file. A ten-hour audiobook's sample tables are some MiB.
inline constexpr std::size_t kMaxMoovBytes = 128u * 1024 * 1024;
// A free atom beside moov at the top of the file that a save may grow or
// shrink; a larger one is left alone.
inline constexpr std::size_t kMaxTopFreeBytes = 1024 * 1024;
// Atoms parsed inside what is read (items, values, and every other atom on
// the way down to them), over the whole of it.
inline constexpr std::size_t kMaxParsedAtoms = 65536;
// Tracks whose chunk offsets a rewrite corrects.
inline constexpr std::size_t kMaxTracks = 1024;

} // namespace mp4
