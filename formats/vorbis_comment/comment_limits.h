// The limits of the FLAC and Ogg tag editors, in one place. Real files are far
// below them; a file above them is passed over unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorbis {

// The bytes read from the start of a file: FLAC's metadata blocks, or Ogg's
// pages up to the end of the comment packet. Cover pictures make a few MiB.
inline constexpr std::uint64_t kMaxHeadBytes = 64u * 1024 * 1024;
// One comment list (a FLAC block holds at most 16 MiB by its format).
inline constexpr std::size_t kMaxCommentBytes = 32u * 1024 * 1024;
// Fields in one comment list.
inline constexpr std::size_t kMaxFields = 16384;
// FLAC metadata blocks in one file.
inline constexpr std::size_t kMaxFlacBlocks = 1024;
// Ogg pages walked before the comment packet is whole, over every stream.
inline constexpr std::size_t kMaxOggPages = 4096;

} // namespace vorbis
