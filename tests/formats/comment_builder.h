// Small FLAC and Ogg files for the tests, built field by field: a comment
// list, FLAC metadata blocks before a few frame-like bytes, Ogg pages with
// their segment tables and CRCs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "temp_folder.h"

namespace commenttest {

using Fields = std::vector<std::string>; // "NAME=value"

// A comment list: vendor, count, fields; then `after` (Vorbis: the framing bit).
Bytes CommentList(const Fields& fields, const Bytes& after = {}, const std::string& vendor = "test");

// FLAC.
struct FlacBlock {
    std::uint8_t type;
    Bytes body;
};
FlacBlock StreamInfo();
FlacBlock Padding(std::size_t size);
FlacBlock Comment(const Fields& fields);
FlacBlock Picture(std::size_t size); // APPLICATION-like opaque bytes of type 6
// "fLaC", the blocks (the last one flagged), then frames (bytes after a sync code).
Bytes FlacFile(const std::vector<FlacBlock>& blocks, const Bytes& prefix = {});
// The audio bytes every FlacFile ends with.
Bytes FlacFrames();

// Ogg.
// One page holding `body`, its segment table made from `laces`.
Bytes OggPage(std::uint32_t serial, std::uint32_t sequence, std::uint8_t flags,
              const std::vector<std::uint8_t>& laces, const Bytes& body, std::uint64_t granule = 0);
// The pages of a stream: the identification header alone on the first page,
// the comment packet from the second, `second` (the Vorbis setup header, or
// nothing) after it, each page's body at most `pageBody` bytes (a multiple
// of 255), then one page of audio.
enum class Codec { Vorbis, Opus };
Bytes OggFile(Codec codec, const Bytes& comments, std::size_t pageBody = 255 * 255,
              std::uint32_t serial = 0x1234);
// The comment packet of a codec: its marker, then `comments`.
Bytes CommentPacket(Codec codec, const Bytes& comments);
// A stream's pages split out of `file`: each page's bytes.
std::vector<Bytes> Pages(const Bytes& file);
// The page's CRC as stored, and as computed from its bytes.
bool CrcHolds(const Bytes& page);

// Where `needle` first stands in `haystack`, or npos.
std::size_t Find(const Bytes& haystack, const std::string& needle);

} // namespace commenttest
