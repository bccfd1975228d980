// The chunk offsets of a moov atom (stco and co64 in every track): the file
// offsets of the media, which move when a rewrite changes moov's size.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace mp4 {

// In the moov atom whose bytes are `moov`, moves every chunk offset at or past
// `oldEnd` (where moov ended in the file) by `change` bytes; an offset before
// `oldStart` stays. WMED_E_DAMAGED for an offset inside the old moov or a
// table that runs past its atom; WMED_E_UNSUPPORTED for what a rewrite cannot
// keep right: a fragmented file (mvex), sample auxiliary offsets (saio), an
// offset that no longer fits 32 bits.
HRESULT MoveChunkOffsets(std::vector<std::uint8_t>* moov, std::uint64_t oldStart,
                         std::uint64_t oldEnd, std::int64_t change);

} // namespace mp4
