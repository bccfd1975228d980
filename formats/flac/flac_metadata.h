// A FLAC file's metadata: an optional ID3v2 tag that some writers put first,
// "fLaC", then the metadata blocks (a header of a last-block flag, a 7-bit
// type and a 24-bit big-endian length, then the body), then the audio frames.
// Parsed into offsets, every length checked against the file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "file_head.h"

namespace flac {

enum BlockType : std::uint8_t {
    kStreamInfo = 0,
    kPadding = 1,
    kVorbisComment = 4,
    kInvalidType = 127,
};

inline constexpr std::size_t kBlockHeaderBytes = 4;
inline constexpr std::uint32_t kMaxBlockBody = 0xFFFFFF;

struct Block {
    std::uint8_t type = 0;
    std::size_t at = 0;   // its header, in the file
    std::size_t body = 0; // its body's size
    std::size_t end() const { return at + kBlockHeaderBytes + body; }
};

struct Metadata {
    std::size_t marker = 0;     // where "fLaC" stands (after any ID3v2 tag)
    std::vector<Block> blocks;  // in file order, STREAMINFO first
    std::size_t end = 0;        // the first byte of the audio frames
    std::size_t comment = 0;    // the VORBIS_COMMENT block's index, if `hasComment`
    bool hasComment = false;
};

// Reads and parses the metadata at the start of `head`. WMED_E_NOT_ASF if the
// file is no FLAC file; WMED_E_DAMAGED if it breaks the format (no STREAMINFO
// first, a block past the file, no frame after the last block, two comment
// blocks); WMED_E_LIMIT past the limits.
HRESULT ReadMetadata(formats::FileHead& head, Metadata* metadata);

} // namespace flac
