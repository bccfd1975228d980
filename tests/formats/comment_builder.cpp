// Building small FLAC and Ogg files for the tests.
#include "comment_builder.h"

#include <cstring>

#include "ogg_crc.h"

namespace commenttest {

namespace {

// Puts together the bytes of small FLAC and Ogg files in memory and takes Ogg pages apart again.
// CommentList makes the list both formats share; FlacFile places it in a metadata block, while
// OggFile puts it behind a codec marker and spreads the packet over numbered pages with Lace and
// OggPage. OggPage writes a zero CRC field first and then fills in the sum from CrcOf, which
// CrcHolds uses again for checking. Numbers inside the comment list and the Ogg header are
// little-endian, those in FLAC block headers big-endian.
void U32(Bytes* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Append(Bytes* out, const std::string& text) { out->insert(out->end(), text.begin(), text.end()); }

// The sum is defined over a page whose CRC field, bytes 22 to 25, is zero. The page comes by
// value, so clearing the field leaves the caller's stored CRC alone.
std::uint32_t CrcOf(Bytes page) {
    if (page.size() < 27) return 0; // no page
    for (int i = 0; i < 4; ++i) page[22 + i] = 0;
    return ogg::Crc(0, page.data(), page.size());
}

// The segment table of a packet of `size` bytes that ends (or goes on).
void Lace(std::vector<std::uint8_t>* laces, std::size_t size, bool ends) {
    // A lace of 255 says the packet goes on, and the first smaller one ends it: 600 bytes give
    // 255, 255, 90, and 510 bytes give 255, 255, 0. When `ends` is false the size must be a
    // multiple of 255, because a remainder would get no lace.
    for (; size >= 255; size -= 255) laces->push_back(255);
    if (ends) laces->push_back(static_cast<std::uint8_t>(size));
}

} // namespace

Bytes CommentList(const Fields& fields, const Bytes& after, const std::string& vendor) {
    // Lengths count bytes and no text has a terminator. Vendor "test" with the one field "TITLE=a"
    // takes 4 + 4 + 4 + 4 + 7 = 23 bytes.
    Bytes out;
    U32(&out, static_cast<std::uint32_t>(vendor.size()));
    Append(&out, vendor);
    U32(&out, static_cast<std::uint32_t>(fields.size()));
    for (const std::string& field : fields) {
        U32(&out, static_cast<std::uint32_t>(field.size()));
        Append(&out, field);
    }
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

FlacBlock StreamInfo() {
    // A STREAMINFO body is 34 bytes long. The run 0x4A to 0x51 at offsets 10 to 17 makes a shifted
    // or overwritten body show up in a comparison.
    Bytes body(34, 0);
    body[0] = 0x10; // min block size 4096
    body[2] = 0x10;
    for (std::size_t i = 10; i < 18; ++i) body[i] = static_cast<std::uint8_t>(0x40 + i);
    return {0, body};
}

FlacBlock Padding(std::size_t size) { return {1, Bytes(size, 0)}; }

FlacBlock Comment(const Fields& fields) { return {4, CommentList(fields)}; }

FlacBlock Picture(std::size_t size) {
    Bytes body(size);
    // The pattern wraps at 256 and, 7 being odd, repeats only after 256 bytes, so a body that was
    // moved badly does not match by chance.
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return {6, body};
}

Bytes FlacFrames() {
    // The length is fixed at 305 bytes, so a test finds where the audio starts by subtracting this
    // size from the file size.
    Bytes frames = {0xFF, 0xF8, 0x69, 0x08, 0x00};
    for (int i = 0; i < 300; ++i) frames.push_back(static_cast<std::uint8_t>(i * 13));
    return frames;
}

Bytes FlacFile(const std::vector<FlacBlock>& blocks, const Bytes& prefix) {
    Bytes out = prefix;
    Append(&out, "fLaC");
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const FlacBlock& block = blocks[i];
        const std::size_t size = block.body.size();
        // The top bit of the type byte marks the last block; a reader takes what follows that
        // block as frames.
        out.push_back(static_cast<std::uint8_t>(block.type | (i + 1 == blocks.size() ? 0x80 : 0)));
        // The size is 24 bits, high byte first: 700 is written as 00 02 BC. A body of 16 MiB or
        // more would lose its upper bits here.
        out.push_back(static_cast<std::uint8_t>(size >> 16));
        out.push_back(static_cast<std::uint8_t>(size >> 8));
        out.push_back(static_cast<std::uint8_t>(size));
        out.insert(out.end(), block.body.begin(), block.body.end());
    }
    const Bytes frames = FlacFrames();
    out.insert(out.end(), frames.begin(), frames.end());
    return out;
}

Bytes OggPage(std::uint32_t serial, std::uint32_t sequence, std::uint8_t flags,
              const std::vector<std::uint8_t>& laces, const Bytes& body, std::uint64_t granule) {
    Bytes page;
    Append(&page, "OggS");
    page.push_back(0);
    page.push_back(flags);
    for (int i = 0; i < 8; ++i) page.push_back(static_cast<std::uint8_t>(granule >> (8 * i)));
    U32(&page, serial);
    U32(&page, sequence);
    // Holds the place of the CRC, which starts at 4 + 1 + 1 + 8 + 4 + 4 = 22. It can be filled in
    // only once the laces and the body are there, since the sum covers them too.
    U32(&page, 0);
    // The count is a single byte, so a page takes at most 255 laces and with them 255 * 255 =
    // 65,025 body bytes.
    page.push_back(static_cast<std::uint8_t>(laces.size()));
    page.insert(page.end(), laces.begin(), laces.end());
    page.insert(page.end(), body.begin(), body.end());
    const std::uint32_t crc = CrcOf(page);
    for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    return page;
}

Bytes CommentPacket(Codec codec, const Bytes& comments) {
    Bytes packet;
    Append(&packet, codec == Codec::Vorbis ? std::string("\x03vorbis", 7) : std::string("OpusTags"));
    packet.insert(packet.end(), comments.begin(), comments.end());
    return packet;
}

Bytes OggFile(Codec codec, const Bytes& comments, std::size_t pageBody, std::uint32_t serial) {
    Bytes id;
    if (codec == Codec::Vorbis) {
        Append(&id, std::string("\x01vorbis", 7));
        id.resize(30, 0);
        id[11] = 1;    // one channel
        id[12] = 0x44; // 44,100 Hz
        id[13] = 0xAC;
        id[28] = 0xB8;
        id[29] = 1;
    } else {
        Append(&id, "OpusHead");
        const std::uint8_t rest[] = {1, 1, 0x38, 1, 0x80, 0xBB, 0, 0, 0, 0, 0};
        id.insert(id.end(), rest, rest + sizeof rest);
    }
    Bytes file;
    std::uint32_t sequence = 0;
    std::vector<std::uint8_t> laces;
    Lace(&laces, id.size(), true);
    // Flag 0x02 marks the first page of a stream; further down, 0x01 marks a page that goes on
    // with a packet and 0x04 the last page.
    const Bytes first = OggPage(serial, sequence++, 0x02, laces, id);
    file.insert(file.end(), first.begin(), first.end());

    // The comment packet, then the setup header (Vorbis), split into pages.
    const Bytes packet = CommentPacket(codec, comments);
    Bytes setup;
    if (codec == Codec::Vorbis) {
        Append(&setup, std::string("\x05vorbis", 7));
        for (int i = 0; i < 40; ++i) setup.push_back(static_cast<std::uint8_t>(i));
    }
    std::vector<std::pair<Bytes, bool>> packets = {{packet, true}};
    if (!setup.empty()) packets.push_back({setup, true});
    // Pages of at most pageBody bytes, the setup packet sharing the last page.
    Bytes body;
    laces.clear();
    bool continued = false; // the page being filled begins with the rest of a packet
    for (const auto& [bytes, unused] : packets) {
        std::size_t at = 0;
        for (;;) {
            const std::size_t room = pageBody - body.size();
            const std::size_t left = bytes.size() - at;
            // Strictly less, because a rest that just fills the room has only 255 laces and still
            // needs a closing lace of 0 on the next page. With 255-byte pages, a 600-byte packet
            // sends out two full pages and leaves 90 bytes in `body` for the next packet to join.
            if (left < room) {
                Lace(&laces, left, true);
                body.insert(body.end(), bytes.begin() + static_cast<long>(at), bytes.end());
                break;
            }
            // A packet can be left open at a page's end only after whole 255-byte segments.
            // `pageBody` must be at least 255, or `take` stays 0 and a longer packet never gets
            // done.
            const std::size_t take = room / 255 * 255;
            Lace(&laces, take, false);
            body.insert(body.end(), bytes.begin() + static_cast<long>(at),
                        bytes.begin() + static_cast<long>(at + take));
            at += take;
            const Bytes page = OggPage(serial, sequence++, continued ? 0x01 : 0, laces, body);
            file.insert(file.end(), page.begin(), page.end());
            body.clear();
            laces.clear();
            continued = true;
        }
        if (codec == Codec::Opus) { // the comment header ends its page
            const Bytes page = OggPage(serial, sequence++, continued ? 0x01 : 0, laces, body);
            file.insert(file.end(), page.begin(), page.end());
            body.clear();
            laces.clear();
            continued = false;
        }
    }
    // Holds the end of the Vorbis setup packet; for Opus the loop has already sent its page out.
    if (!body.empty()) {
        const Bytes page = OggPage(serial, sequence++, continued ? 0x01 : 0, laces, body);
        file.insert(file.end(), page.begin(), page.end());
    }
    Bytes audio(100);
    for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<std::uint8_t>(i * 31);
    const Bytes last = OggPage(serial, sequence++, 0x04, {100}, audio, 48000);
    file.insert(file.end(), last.begin(), last.end());
    return file;
}

std::vector<Bytes> Pages(const Bytes& file) {
    std::vector<Bytes> pages;
    // Steps by the header's own numbers, 27 + lace count + sum of the laces, without looking at
    // marker or CRC. The file must therefore be a plain run of whole pages; fewer than 27 bytes
    // left over are dropped.
    for (std::size_t at = 0; at + 27 <= file.size();) {
        const std::size_t segments = file[at + 26];
        std::size_t size = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i) size += file[at + 27 + i];
        pages.emplace_back(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + size));
        at += size;
    }
    return pages;
}

bool CrcHolds(const Bytes& page) {
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= static_cast<std::uint32_t>(page[22 + i]) << (8 * i);
    return stored == CrcOf(page);
}

std::size_t Find(const Bytes& haystack, const std::string& needle) {
    // Adding on the left avoids the unsigned wrap that subtracting a needle longer than the
    // haystack would cause.
    for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i)
        if (std::memcmp(haystack.data() + i, needle.data(), needle.size()) == 0) return i;
    return std::string::npos;
}

} // namespace commenttest
