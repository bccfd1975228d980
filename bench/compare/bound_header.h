// The header work shared by the two lower bounds (lower_bound, safe_bound):
// find "Title", "WM/AlbumTitle" and "WM/AlbumArtist" in an ASF header held in
// memory (first match in the Content Description, then the Extended Content
// Description, then the Metadata Library at stream 0), fold them, and say
// which bytes changed. No I/O: each bound does its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bound {

inline constexpr std::size_t kFirstRead = 4096;
inline constexpr std::size_t kMaxHeader = 1 << 20;

// The header's size from its first bytes, or 0 if they are not an ASF header
// of at most kMaxHeader bytes.
std::uint64_t HeaderSize(const std::uint8_t* start, std::size_t got);

// The changes of one header: the folded values are written into `folded`, a
// copy of the header, and [first, end) spans every changed byte.
struct Changes {
    bool parsed = false;
    std::size_t first = 0;
    std::size_t end = 0;
    bool Any() const { return end > first; }
};

// Parses `header` (size bytes), folds the three values into `folded` (which
// must hold the same bytes on entry) and reports what changed.
Changes FoldHeader(const std::uint8_t* header, std::size_t size, std::uint8_t* folded);

} // namespace bound
