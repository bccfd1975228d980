// The atom (box) of MP4 files: its header, with 32- or 64-bit sizes and the
// size 0 that runs to the end of the file, read over bounds-checked bytes; and
// the big-endian integers of the format.
#pragma once

#include <cstddef>
#include <cstdint>

#include <byte_cursor.h>

namespace mp4 {

// A four-character code as the big-endian integer of its four bytes.
constexpr std::uint32_t FourCC(const char (&code)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

// The four-character code at `code` (four bytes, no NUL needed).
inline std::uint32_t FourCCAt(const char* code) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(code[i]);
    return value;
}

inline constexpr std::uint32_t kFtyp = FourCC("ftyp");
inline constexpr std::uint32_t kMoov = FourCC("moov");
inline constexpr std::uint32_t kMoof = FourCC("moof");
inline constexpr std::uint32_t kMvex = FourCC("mvex");
inline constexpr std::uint32_t kMdat = FourCC("mdat");
inline constexpr std::uint32_t kUdta = FourCC("udta");
inline constexpr std::uint32_t kMeta = FourCC("meta");
inline constexpr std::uint32_t kHdlr = FourCC("hdlr");
inline constexpr std::uint32_t kIlst = FourCC("ilst");
inline constexpr std::uint32_t kData = FourCC("data");
inline constexpr std::uint32_t kFree = FourCC("free");
inline constexpr std::uint32_t kSkip = FourCC("skip");
inline constexpr std::uint32_t kTrak = FourCC("trak");
inline constexpr std::uint32_t kMdia = FourCC("mdia");
inline constexpr std::uint32_t kMinf = FourCC("minf");
inline constexpr std::uint32_t kStbl = FourCC("stbl");
inline constexpr std::uint32_t kStco = FourCC("stco");
inline constexpr std::uint32_t kCo64 = FourCC("co64");
inline constexpr std::uint32_t kSaio = FourCC("saio");
inline constexpr std::uint32_t kSidx = FourCC("sidx");
inline constexpr std::uint32_t kMfra = FourCC("mfra");

inline bool IsFree(std::uint32_t type) { return type == kFree || type == kSkip; }

inline std::uint32_t LoadBe32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
inline std::uint64_t LoadBe64(const std::uint8_t* p) {
    return (static_cast<std::uint64_t>(LoadBe32(p)) << 32) | LoadBe32(p + 4);
}
inline void StoreBe32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 3; i >= 0; --i, value >>= 8) p[i] = static_cast<std::uint8_t>(value);
}
inline void StoreBe64(std::uint8_t* p, std::uint64_t value) {
    StoreBe32(p, static_cast<std::uint32_t>(value >> 32));
    StoreBe32(p + 4, static_cast<std::uint32_t>(value));
}

// Four bytes at `at` as a big-endian integer; 0 with the cursor failed if
// they run past it.
inline std::uint32_t Be32At(bytes::ByteCursor& cursor, std::size_t at) {
    cursor.U32At(at); // the bounds check
    return cursor.ok() ? LoadBe32(cursor.data() + at) : 0;
}
inline std::uint64_t Be64At(bytes::ByteCursor& cursor, std::size_t at) {
    cursor.U64At(at); // the bounds check
    return cursor.ok() ? LoadBe64(cursor.data() + at) : 0;
}

struct Atom {
    std::uint64_t offset = 0;     // its header, in the file
    std::uint64_t size = 0;       // header included
    std::uint32_t type = 0;
    std::uint32_t headerBytes = 0; // 8, or 16 with a 64-bit size
    bool toEnd = false;            // stored as size 0: to the end of the file

    std::uint64_t end() const { return offset + size; }
    std::uint64_t body() const { return offset + headerBytes; }
};

enum class AtomRead {
    Ok,
    End,     // fewer than 8 bytes are left in the container, all zero: its end
    Damaged, // a size below its header or past its container, or a 0 where none may be
};

// Reads the header of the atom at file offset `at`, whose container ends
// `room` bytes further on. `bytes` holds the file's bytes from `at` on, `have`
// of them (16 are enough). A size of 0 runs to the container's end where
// `mayRunToEnd` (the file's top level), and is damage elsewhere. Fewer than 8
// bytes left are the container's end if they are zero (or at the top level,
// whatever they are), else damage.
AtomRead ReadAtomHeader(const std::uint8_t* bytes, std::size_t have, std::uint64_t at,
                        std::uint64_t room, bool mayRunToEnd, Atom* atom);

// Writes the header of `atom` with its size, in its own form (32 or 64 bits,
// or 0 for one that runs to the end of the file), at `out`. False if the size
// does not fit that form.
bool WriteAtomHeader(const Atom& atom, std::uint8_t* out);

} // namespace mp4
