// The comment packet of an Ogg Vorbis or Opus stream: the stream's second
// packet, which begins on the page after its identification header and may
// span pages, and share its last page with the next packet. Found among the
// first pages of the file (other streams' pages are passed by), and written
// back with the same length, so that every page keeps its size and only the
// pages that hold it change, with new CRCs.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "file_head.h"
#include "ogg_page.h"

namespace ogg {

enum class Codec { Vorbis, Opus };

// Bytes [at, at + size) of the head that are bytes of the packet, held by
// the page `page` (an index into CommentPacket::pages).
struct PacketPiece {
    std::size_t at = 0;
    std::size_t size = 0;
    std::size_t page = 0;
};

struct CommentPacket {
    Codec codec = Codec::Vorbis;
    std::uint32_t serial = 0;
    std::vector<Page> pages;         // the pages that hold it
    std::vector<PacketPiece> pieces; // in the packet's order
    std::size_t size = 0;            // its bytes, its type marker included
    std::size_t headEnd = 0;         // the end of its last page
};

// The marker that begins the comment packet: "\x03vorbis" or "OpusTags", and its length.
const char* Marker(Codec codec);
std::size_t MarkerBytes(Codec codec);

// Finds and gathers the comment packet of the file's first Vorbis or Opus
// stream. WMED_E_NOT_ASF if the file is no Ogg file or holds no such stream;
// WMED_E_DAMAGED for a page that breaks the format or fails its CRC, or a
// stream whose headers are not where the codec puts them; WMED_E_LIMIT past
// the limits.
HRESULT ReadCommentPacket(formats::FileHead& head, CommentPacket* packet,
                          std::vector<std::uint8_t>* bytes);

// Writes `bytes` (the packet's length) into the pages of `head` that hold
// it, with their new CRCs.
void WriteCommentPacket(const CommentPacket& packet, const std::vector<std::uint8_t>& bytes,
                        std::vector<std::uint8_t>* head);

} // namespace ogg
