// Little-endian fields in the editor's copy of a header. Reading untrusted
// bytes goes through bytes::ByteCursor; the loads and stores here are for
// fields whose place a parsed model vouches for.
#pragma once

#include <cstddef>
#include <cstdint>

#include <byte_cursor.h>

namespace wmeditor {

using bytes::ByteCursor;
using bytes::LoadU16;
using bytes::LoadU32;
using bytes::LoadU64;

inline void StoreU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void StoreU64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// True if [offset, offset + length) lies inside a span of `size` bytes.
inline bool FitsIn(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    return offset <= size && length <= size - offset;
}

} // namespace wmeditor
