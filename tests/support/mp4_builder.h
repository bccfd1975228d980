// MP4 files for the tests, built atom by atom: a file type, media data of a
// known pattern, and a moov with one track whose chunk offsets point into it,
// with the tags and free atoms where a case wants them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mp4test {

using Bytes = std::vector<std::uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts);
// An atom of `type` (four bytes, '\xA9' for the copyright sign) around `body`;
// with `wide`, its size in the 64-bit form.
Bytes Atom(const std::string& type, const Bytes& body, bool wide = false);
Bytes Text(const std::string& utf8);
// A data atom: well-known `type`, locale 0, the value's bytes.
Bytes Data(std::uint32_t type, const Bytes& value);
Bytes Item(const std::string& type, std::initializer_list<Bytes> data);
// A free atom of `size` bytes in all, its body filled with `fill`.
Bytes Free(std::size_t size, std::uint8_t fill = 0);

// Where the free atoms of a file are: 0 for none, else its whole size.
struct Layout {
    bool moovFirst = false;       // moov before mdat (as after +faststart)
    bool co64 = false;            // 64-bit chunk offsets
    bool fragmented = false;      // an mvex in moov
    bool quickTimeMeta = false;   // meta without version and flags
    std::size_t freeBeforeIlst = 0, freeAfterIlst = 0; // in meta
    std::size_t freeInUdta = 0;   // after meta
    std::size_t freeInMoov = 0;   // before udta, after the track
    std::size_t freeBeforeMoov = 0, freeAfterMoov = 0; // at the top level
    std::size_t chunks = 4;       // chunks of the track
    std::size_t chunkBytes = 64;  // each (64 or more)
};

// The ilst's items go in as given.
Bytes BuildFile(const Layout& layout, const std::vector<Bytes>& items);

// The chunk offsets of the file's first track, or empty if it has none.
std::vector<std::uint64_t> ChunkOffsets(const Bytes& file);
// The first 64 bytes of each chunk, at the file's chunk offsets.
std::vector<Bytes> Chunks(const Bytes& file);

} // namespace mp4test
