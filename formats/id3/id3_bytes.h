// The integers of ID3v2 (big-endian, plain or syncsafe: seven bits a byte) and
// the undoing of unsynchronisation, over bounds-checked bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <byte_cursor.h>

namespace id3 {

// `width` bytes at `at` as a big-endian integer; 0 with the cursor failed if
// they run past it.
inline std::uint32_t BigEndianAt(bytes::ByteCursor& cursor, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) value = (value << 8) | cursor.U8At(at + i);
    return cursor.ok() ? value : 0;
}

// Four bytes at `at` as a syncsafe integer. False if a byte has its high bit
// set or they run past the cursor.
inline bool SyncsafeAt(bytes::ByteCursor& cursor, std::size_t at, std::uint32_t* value) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t b = cursor.U8At(at + i);
        if (b & 0x80) return false;
        v = (v << 7) | b;
    }
    *value = v;
    return cursor.ok();
}

inline void PutSyncsafe(std::uint8_t* out, std::uint32_t value) {
    for (int i = 3; i >= 0; --i, value >>= 7) out[i] = static_cast<std::uint8_t>(value & 0x7F);
}

inline void PutBigEndian(std::uint8_t* out, std::uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value >>= 8) out[i] = static_cast<std::uint8_t>(value);
}

// Undoes unsynchronisation: every 0xFF 0x00 of `raw` becomes 0xFF. `decoded`
// gets the bytes, `rawAt` the offset in `raw` of each, plus `size` at the end.
// False for bytes no writer of unsynchronisation leaves: 0xFF followed by
// 0xE0 or more.
inline bool Resynchronise(const std::uint8_t* raw, std::size_t size, std::vector<std::uint8_t>* decoded,
                          std::vector<std::uint32_t>* rawAt) {
    decoded->clear();
    rawAt->clear();
    decoded->reserve(size);
    rawAt->reserve(size + 1);
    for (std::size_t i = 0; i < size;) {
        decoded->push_back(raw[i]);
        rawAt->push_back(static_cast<std::uint32_t>(i));
        if (raw[i] == 0xFF && i + 1 < size) {
            if (raw[i + 1] >= 0xE0) return false;
            i += raw[i + 1] == 0x00 ? 2 : 1;
        } else {
            ++i;
        }
    }
    rawAt->push_back(static_cast<std::uint32_t>(size));
    return true;
}

} // namespace id3
