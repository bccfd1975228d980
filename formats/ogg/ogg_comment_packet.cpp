// Finding an Ogg stream's comment packet across its pages, and writing it back.
#include "ogg_comment_packet.h"

#include <cstring>

#include "comment_limits.h"
#include "metadata_editor.h"

namespace ogg {

namespace {

// Reads the page at `at`, as much of the head as it takes, and checks it.
HRESULT NextPage(formats::FileHead& head, std::size_t at, Page* page) {
    std::size_t need = at + kPageHeaderBytes;
    for (;;) {
        HRESULT hr = head.Need(need);
        if (FAILED(hr)) return hr;
        const PageStart start = PeekPage(head.data(), head.size(), at, &need);
        if (start == PageStart::NotAPage) return at == 0 ? WMED_E_NOT_ASF : WMED_E_DAMAGED;
        if (start == PageStart::Page) break;
        if (head.size() < need && head.size() == head.stat().size) {
            // A file too short for a page header: an Ogg file only if it begins as one.
            const bool marked = head.size() >= at + 4 && std::memcmp(head.data() + at, "OggS", 4) == 0;
            return at == 0 && !marked ? WMED_E_NOT_ASF : WMED_E_DAMAGED;
        }
        if (need > vorbis::kMaxHeadBytes) return WMED_E_LIMIT;
    }
    return ParsePage(head.data(), head.size(), at, page) ? S_OK : WMED_E_DAMAGED;
}

bool BeginsWith(const std::uint8_t* bytes, std::size_t size, const char* marker, std::size_t length) {
    return size >= length && std::memcmp(bytes, marker, length) == 0;
}

// The codec of a stream whose first page is `page`, or false for another
// codec. The identification header stands alone on its page.
bool IdentifyStream(const std::uint8_t* bytes, const Page& page, Codec* codec, bool* alone) {
    const std::uint8_t* body = bytes + page.at + page.headerSize;
    if (BeginsWith(body, page.bodySize, "\x01vorbis", 7)) *codec = Codec::Vorbis;
    else if (BeginsWith(body, page.bodySize, "OpusHead", 8)) *codec = Codec::Opus;
    else return false;
    // One packet: every lacing value but the last is 255, and the last is less.
    *alone = page.segments != 0 && page.Lacing(bytes, page.segments - 1) < 255;
    for (std::size_t i = 0; i + 1 < page.segments; ++i)
        if (page.Lacing(bytes, i) < 255) *alone = false;
    return true;
}

} // namespace

const char* Marker(Codec codec) { return codec == Codec::Vorbis ? "\x03vorbis" : "OpusTags"; }
std::size_t MarkerBytes(Codec codec) { return codec == Codec::Vorbis ? 7 : 8; }

HRESULT ReadCommentPacket(formats::FileHead& head, CommentPacket* packet,
                          std::vector<std::uint8_t>* bytes) {
    *packet = CommentPacket();
    bytes->clear();
    std::size_t at = 0;
    bool found = false;   // the stream is chosen
    bool started = false; // the comment packet has begun
    for (std::size_t pages = 0;; ++pages) {
        if (pages == vorbis::kMaxOggPages) return WMED_E_LIMIT;
        if (at >= head.stat().size) return found ? WMED_E_DAMAGED : WMED_E_NOT_ASF;
        Page page;
        const HRESULT hr = NextPage(head, at, &page);
        if (FAILED(hr)) return hr;
        at = page.end();
        const std::uint8_t* data = head.data();
        if (pages == 0 && !(page.flags & kFirstPage)) return WMED_E_NOT_ASF;
        if (page.flags & kFirstPage) {
            // The first pages of a file are each stream's first page.
            if (found && page.serial == packet->serial) return WMED_E_DAMAGED;
            bool alone = false;
            if (found || !IdentifyStream(data, page, &packet->codec, &alone)) continue;
            if (!alone || (page.flags & kContinued)) return WMED_E_DAMAGED;
            found = true;
            packet->serial = page.serial;
            continue;
        }
        if (!found) return WMED_E_NOT_ASF; // no Vorbis or Opus stream began
        if (page.serial != packet->serial) continue;
        if (started != ((page.flags & kContinued) != 0)) return WMED_E_DAMAGED;
        started = true;
        packet->pages.push_back(page);
        PacketPiece piece{page.at + page.headerSize, 0, packet->pages.size() - 1};
        bool ended = false;
        for (std::size_t i = 0; i < page.segments && !ended; ++i) {
            const std::uint8_t lacing = page.Lacing(data, i);
            piece.size += lacing;
            ended = lacing < 255;
        }
        if (packet->size + piece.size > vorbis::kMaxCommentBytes) return WMED_E_LIMIT;
        bytes->insert(bytes->end(), data + piece.at, data + piece.at + piece.size);
        packet->size += piece.size;
        packet->pieces.push_back(piece);
        if (ended) break;
        if (page.flags & kLastPage) return WMED_E_DAMAGED;
    }
    packet->headEnd = at;
    if (!BeginsWith(bytes->data(), bytes->size(), Marker(packet->codec), MarkerBytes(packet->codec)))
        return WMED_E_DAMAGED;
    return S_OK;
}

void WriteCommentPacket(const CommentPacket& packet, const std::vector<std::uint8_t>& bytes,
                        std::vector<std::uint8_t>* head) {
    std::size_t from = 0;
    for (const PacketPiece& piece : packet.pieces) {
        std::memcpy(head->data() + piece.at, bytes.data() + from, piece.size);
        from += piece.size;
    }
    for (const Page& page : packet.pages) StoreCrc(head->data(), page);
}

} // namespace ogg
