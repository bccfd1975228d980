// Little-endian reading over a span of bytes, every read bounds-checked: in
// turn from a position that moves on, or at a fixed place in the span. A read
// that would leave the span fails: it yields zero, leaves the position where
// it was, and every read after it fails too, so that a run of fields can be
// read and checked once with ok().
#pragma once

#include <cstddef>
#include <cstdint>

namespace bytes {

// Unchecked loads, for bytes whose bounds the caller has already made sure of.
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

class ByteCursor {
public:
    // Reads [begin, end) of `data`; positions count from `data`.
    ByteCursor(const std::uint8_t* data, std::size_t begin, std::size_t end)
        : data_(data), begin_(begin <= end ? begin : end), position_(begin_), end_(end),
          ok_(begin <= end) {}
    ByteCursor(const std::uint8_t* data, std::size_t size) : ByteCursor(data, 0, size) {}

    const std::uint8_t* data() const { return data_; }
    std::size_t position() const { return position_; }
    std::size_t end() const { return end_; }
    std::size_t remaining() const { return end_ - position_; }
    bool ok() const { return ok_; }

    std::uint8_t U8() { return Take(1) ? data_[position_ - 1] : 0; }
    std::uint16_t U16() { return Take(2) ? LoadU16(data_ + position_ - 2) : 0; }
    std::uint32_t U32() { return Take(4) ? LoadU32(data_ + position_ - 4) : 0; }
    std::uint64_t U64() { return Take(8) ? LoadU64(data_ + position_ - 8) : 0; }
    bool Skip(std::uint64_t length) { return Take(length); }

    // At `at`, without moving the position.
    std::uint8_t U8At(std::size_t at) { return Has(at, 1) ? data_[at] : 0; }
    std::uint16_t U16At(std::size_t at) { return Has(at, 2) ? LoadU16(data_ + at) : 0; }
    std::uint32_t U32At(std::size_t at) { return Has(at, 4) ? LoadU32(data_ + at) : 0; }
    std::uint64_t U64At(std::size_t at) { return Has(at, 8) ? LoadU64(data_ + at) : 0; }

    // Moves to `position`, which must lie in the span.
    bool Seek(std::size_t position) {
        if (!ok_ || position < begin_ || position > end_) return Fail();
        position_ = position;
        return true;
    }
    // Moves on to the next multiple of `alignment`, counted from `data`.
    bool AlignTo(std::size_t alignment) {
        const std::size_t remainder = position_ % alignment;
        return remainder == 0 ? ok_ : Take(alignment - remainder);
    }
    // Ends the span at `end`, which must lie between the position and the end.
    bool EndAt(std::size_t end) {
        if (!ok_ || end < position_ || end > end_) return Fail();
        end_ = end;
        return true;
    }

private:
    bool Has(std::size_t at, std::size_t length) {
        if (!ok_ || at < begin_ || at > end_ || length > end_ - at) return Fail();
        return true;
    }
    bool Take(std::uint64_t length) {
        if (!ok_ || length > remaining()) return Fail();
        position_ += static_cast<std::size_t>(length);
        return true;
    }
    bool Fail() {
        ok_ = false;
        return false;
    }

    const std::uint8_t* data_;
    std::size_t begin_;
    std::size_t position_;
    std::size_t end_;
    bool ok_;
};

} // namespace bytes
