// Little-endian fields over a byte span. Readers check the span before every
// access and report failure instead of reading past it; all arithmetic on
// offsets and lengths is overflow-safe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wmeditor {

inline std::uint16_t LoadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t LoadU64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(LoadU32(p)) |
           (static_cast<std::uint64_t>(LoadU32(p + 4)) << 32);
}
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

// A read position that walks forward through [begin, end) of a byte span.
// Every read fails once it would pass `end`; after a failure the cursor is
// left where it was.
class ByteCursor {
public:
    ByteCursor(const std::uint8_t* bytes, std::size_t begin, std::size_t end)
        : bytes_(bytes), position_(begin), end_(end) {}

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return end_ - position_; }

    bool ReadU16(std::uint16_t* out) {
        if (remaining() < 2) return false;
        *out = LoadU16(bytes_ + position_);
        position_ += 2;
        return true;
    }
    bool ReadU32(std::uint32_t* out) {
        if (remaining() < 4) return false;
        *out = LoadU32(bytes_ + position_);
        position_ += 4;
        return true;
    }
    bool Skip(std::uint64_t length) {
        if (length > remaining()) return false;
        position_ += static_cast<std::size_t>(length);
        return true;
    }

private:
    const std::uint8_t* bytes_;
    std::size_t position_;
    std::size_t end_;
};

} // namespace wmeditor
