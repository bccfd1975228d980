// Building MP4 files for the tests.
#include "mp4_builder.h"

#include <stdexcept>

namespace mp4test {

namespace {

// How much Chunks() reads at each offset, whatever Layout::chunkBytes says. With chunks shorter
// than this, neighbouring samples would overlap and the last would run past the media data.
constexpr std::size_t kChunkBytes = 64;

// Big-endian, and only the low 32 bits: 0x0102 goes out as 00 00 01 02.
void Put32(Bytes* out, std::uint64_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<std::uint8_t>(value >> shift));
}
void Put64(Bytes* out, std::uint64_t value) {
    Put32(out, value >> 32);
    Put32(out, value & 0xFFFFFFFFu);
}
// The top byte is widened before its shift: as an int, a byte of 0x80 or more would reach the sign
// bit. The caller makes sure that four bytes are there.
std::uint64_t Get32(const Bytes& b, std::size_t at) {
    return (std::uint64_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}
void PutType(Bytes* out, const std::string& type) {
    if (type.size() != 4) throw std::invalid_argument("an atom type has four bytes");
    out->insert(out->end(), type.begin(), type.end());
}

// Four zero bytes of version and flags, the count, then one offset per chunk: from 32 with 64-byte
// chunks, 32, 96, 160, 224. The values never change the table's size, which BuildFile relies on.
Bytes ChunkTable(const Layout& layout, std::uint64_t firstChunk) {
    Bytes body{0, 0, 0, 0};
    Put32(&body, layout.chunks);
    for (std::size_t i = 0; i < layout.chunks; ++i) {
        if (layout.co64) Put64(&body, firstChunk + i * layout.chunkBytes);
        else Put32(&body, firstChunk + i * layout.chunkBytes);
    }
    return Atom(layout.co64 ? "co64" : "stco", body);
}

Bytes Moov(const Layout& layout, const std::vector<Bytes>& items, std::uint64_t firstChunk) {
    Bytes ilstBody;
    for (const Bytes& item : items) ilstBody.insert(ilstBody.end(), item.begin(), item.end());
    Bytes hdlr = Atom("hdlr", Cat({Bytes(8, 0), Text("mdirappl"), Bytes(9, 0)}));
    // Without the four bytes of version and flags, hdlr starts 8 bytes into meta instead of 12.
    Bytes metaBody = Cat({layout.quickTimeMeta ? Bytes() : Bytes(4, 0), hdlr,
                          layout.freeBeforeIlst ? Free(layout.freeBeforeIlst) : Bytes(),
                          Atom("ilst", ilstBody),
                          layout.freeAfterIlst ? Free(layout.freeAfterIlst) : Bytes()});
    Bytes udta = Atom("udta", Cat({Atom("meta", metaBody),
                                   layout.freeInUdta ? Free(layout.freeInUdta) : Bytes()}));
    // The sample table has an stsd without entries and the chunk offsets, no sample sizes or
    // times: enough to check offsets, not to play.
    Bytes stbl = Atom("stbl", Cat({Atom("stsd", Bytes(8, 0)), ChunkTable(layout, firstChunk)}));
    Bytes trak = Atom("trak", Atom("mdia", Atom("minf", stbl)));
    return Atom("moov", Cat({Atom("mvhd", Bytes(100, 0)), trak,
                             layout.fragmented ? Atom("mvex", Atom("trex", Bytes(24, 0))) : Bytes(),
                             layout.freeInMoov ? Free(layout.freeInMoov) : Bytes(), udta}));
}

} // namespace

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The size counts the header too: a 10-byte body gives 18. The wide form puts 1 in the 32-bit
// size, which sends readers to the 64-bit size after the type, here 26.
Bytes Atom(const std::string& type, const Bytes& body, bool wide) {
    Bytes out;
    if (wide) {
        Put32(&out, 1);
        PutType(&out, type);
        Put64(&out, body.size() + 16);
    } else {
        Put32(&out, body.size() + 8);
        PutType(&out, type);
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Text(const std::string& utf8) { return Bytes(utf8.begin(), utf8.end()); }

Bytes Data(std::uint32_t type, const Bytes& value) {
    Bytes body;
    Put32(&body, type);
    Put32(&body, 0);
    body.insert(body.end(), value.begin(), value.end());
    return Atom("data", body);
}

Bytes Item(const std::string& type, std::initializer_list<Bytes> data) {
    Bytes body;
    for (const Bytes& d : data) body.insert(body.end(), d.begin(), d.end());
    return Atom(type, body);
}

// `size` includes the 8-byte header, so it must be at least 8; less would wrap around to a huge
// body.
Bytes Free(std::size_t size, std::uint8_t fill) { return Atom("free", Bytes(size - 8, fill)); }

Bytes BuildFile(const Layout& layout, const std::vector<Bytes>& items) {
    const Bytes ftyp = Atom("ftyp", Cat({Text("M4A "), Bytes{0, 0, 2, 0}, Text("M4A isom")}));
    Bytes media;
    // The pattern repeats only after 256 bytes, so the four default chunks differ: they start with
    // 3, 195, 131 and 67. A chunk read from a wrong offset shows up.
    for (std::size_t i = 0; i < layout.chunks * layout.chunkBytes; ++i)
        media.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    const Bytes before = layout.freeBeforeMoov ? Free(layout.freeBeforeMoov) : Bytes();
    const Bytes after = layout.freeAfterMoov ? Free(layout.freeAfterMoov) : Bytes();
    if (!layout.moovFirst) {
        // The 24 bytes of ftyp and the mdat header put the first chunk at 32; what follows mdat
        // cannot move it.
        const std::uint64_t firstChunk = ftyp.size() + 8;
        return Cat({ftyp, Atom("mdat", media), before, Moov(layout, items, firstChunk), after});
    }
    // The moov's size does not depend on the offsets' values.
    const std::size_t moovSize = Moov(layout, items, 0).size();
    // Here everything but the media stands before it, so larger tags or free atoms shift every
    // offset.
    const std::uint64_t firstChunk = ftyp.size() + before.size() + moovSize + after.size() + 8;
    return Cat({ftyp, before, Moov(layout, items, firstChunk), after, Atom("mdat", media)});
}

std::vector<std::uint64_t> ChunkOffsets(const Bytes& file) {
    for (const char* type : {"stco", "co64"}) {
        const std::string name(type);
        // Searches the bytes instead of walking the atoms, so the type's letters must not turn up
        // earlier, in media or a tag. `at` is the type's position: the size lies before it, the
        // count at +8, the first entry at +12.
        for (std::size_t at = 4; at + 12 <= file.size(); ++at) {
            if (std::string(file.begin() + at, file.begin() + at + 4) != name) continue;
            const std::uint64_t count = Get32(file, at + 8);
            std::vector<std::uint64_t> offsets;
            for (std::uint64_t i = 0; i < count; ++i) {
                const std::size_t p = at + 12 + i * (name == "co64" ? 8 : 4);
                offsets.push_back(name == "co64" ? (Get32(file, p) << 32) | Get32(file, p + 4)
                                                 : Get32(file, p));
            }
            return offsets;
        }
    }
    return {};
}

std::vector<Bytes> Chunks(const Bytes& file) {
    std::vector<Bytes> chunks;
    for (std::uint64_t offset : ChunkOffsets(file)) {
        // One chunk past the end empties the whole result, so a comparison fails instead of
        // passing on a partial list.
        if (offset + kChunkBytes > file.size()) return {};
        chunks.emplace_back(file.begin() + offset, file.begin() + offset + kChunkBytes);
    }
    return chunks;
}

} // namespace mp4test
