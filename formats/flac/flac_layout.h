// Fitting a changed Vorbis comment back into FLAC's metadata. The freed or
// needed bytes go to a PADDING block, so that the metadata keeps its size and
// the audio frames stay where they are: the nearest PADDING block after the
// comment (the blocks between move), else the nearest before it; failing
// both, a new PADDING block right after the comment when at least its
// 4-byte header is freed. Only when none of that fits does the metadata
// change size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "flac_metadata.h"

namespace flac {

// The metadata region [0, metadata.end) of `head` with `comment` as the body
// of its VORBIS_COMMENT block. WMED_E_VALUE_TOO_LARGE if the comment is
// larger than a block can hold.
HRESULT RebuildMetadata(const std::vector<std::uint8_t>& head, const Metadata& metadata,
                        const std::vector<std::uint8_t>& comment,
                        std::vector<std::uint8_t>* newHead);

} // namespace flac
