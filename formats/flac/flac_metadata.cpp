// Parsing FLAC's metadata blocks.
#include "flac_metadata.h"

#include <cstring>

#include "comment_limits.h"
#include "metadata_editor.h"

namespace flac {

namespace {

// Walks a FLAC file's metadata from the front, reading further only as each header shows where the
// next one stands. ReadMetadata steps over an ID3v2 tag, checks the marker, records the blocks
// until one carries the last-block flag, then checks that audio follows. On failure the caller's
// Metadata may be partly filled.
constexpr std::size_t kId3HeaderBytes = 10;
constexpr std::size_t kStreamInfoBytes = 34;

// The size of the ID3v2 tag that `p` begins (10 bytes), or 0 if it begins none.
std::size_t Id3TagSize(const std::uint8_t* p) {
    if (std::memcmp(p, "ID3", 3) != 0 || p[3] == 0xFF || p[4] == 0xFF) return 0;
    std::size_t size = 0;
    for (int i = 6; i < 10; ++i) {
        if (p[i] & 0x80) return 0;
        // Seven bits a byte: 00 00 02 01 gives 2 * 128 + 1 = 257, so the tag takes 267 bytes, or
        // 277 with a footer.
        size = size << 7 | p[i];
    }
    const bool footer = (p[5] & 0x10) != 0;
    return kId3HeaderBytes + size + (footer ? kId3HeaderBytes : 0);
}

} // namespace

HRESULT ReadMetadata(formats::FileHead& head, Metadata* metadata) {
    *metadata = Metadata();
    const std::uint64_t fileSize = head.stat().size;
    HRESULT hr = head.Need(kId3HeaderBytes);
    if (FAILED(hr)) return hr;
    std::size_t at = 0;
    if (head.size() >= kId3HeaderBytes) {
        at = Id3TagSize(head.data());
        if (at > vorbis::kMaxHeadBytes) return WMED_E_LIMIT;
    }
    hr = head.Need(at + 4 + kBlockHeaderBytes);
    if (FAILED(hr)) return hr;
    if (head.size() < at + 4 || std::memcmp(head.data() + at, "fLaC", 4) != 0)
        return WMED_E_NOT_ASF;
    metadata->marker = at;
    at += 4;

    for (bool last = false; !last;) {
        if (metadata->blocks.size() == vorbis::kMaxFlacBlocks) return WMED_E_LIMIT;
        hr = head.Need(at + kBlockHeaderBytes);
        if (FAILED(hr)) return hr;
        // Need succeeds with fewer bytes when the file ends early, so the size is checked before
        // the header is read.
        if (head.size() < at + kBlockHeaderBytes) return WMED_E_DAMAGED;
        const std::uint8_t* p = head.data() + at;
        Block block;
        block.type = p[0] & 0x7F;
        last = (p[0] & 0x80) != 0;
        block.at = at;
        block.body = static_cast<std::size_t>(p[1]) << 16 | p[2] << 8 | p[3];
        if (block.type == kInvalidType) return WMED_E_DAMAGED;
        const bool first = metadata->blocks.empty();
        // Fails both ways: a first block of another type, and a second STREAMINFO further on.
        if (first != (block.type == kStreamInfo)) return WMED_E_DAMAGED;
        if (first && block.body != kStreamInfoBytes) return WMED_E_DAMAGED;
        // The body is not read yet, so its claimed length is held against the file and the limit
        // before the next Need asks for it.
        if (block.end() > fileSize) return WMED_E_DAMAGED;
        if (block.end() > vorbis::kMaxHeadBytes) return WMED_E_LIMIT;
        if (block.type == kVorbisComment) {
            if (metadata->hasComment) return WMED_E_DAMAGED; // the format allows one
            metadata->hasComment = true;
            metadata->comment = metadata->blocks.size();
        }
        metadata->blocks.push_back(block);
        at = block.end();
    }
    metadata->end = at;

    // The audio begins with a frame's sync code; a file may hold no frame.
    hr = head.Need(at + 2);
    if (FAILED(hr)) return hr;
    if (head.size() < at) return WMED_E_CANNOT_READ; // the file shrank while read
    if (fileSize > at) {
        // A file that ends with its last block passes, but a single byte after it cannot hold a
        // sync code.
        if (head.size() < at + 2) return WMED_E_DAMAGED;
        const std::uint8_t* p = head.data() + at;
        // The mask drops the lowest bit, which tells fixed from variable block size: FF F8 and FF
        // F9 both pass.
        if (p[0] != 0xFF || (p[1] & 0xFE) != 0xF8) return WMED_E_DAMAGED;
    }
    return S_OK;
}

} // namespace flac
