// One Ogg page: "OggS", version 0, the header type flags, granule position,
// stream serial number, page sequence number, CRC, and the segment table
// (lacing values) that says how the body divides into packets. Little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ogg {

inline constexpr std::size_t kPageHeaderBytes = 27; // before the segment table
inline constexpr std::size_t kCrcAt = 22;
inline constexpr std::size_t kSegmentCountAt = 26;

enum PageFlags : std::uint8_t {
    kContinued = 0x01, // the body begins with the rest of a packet
    kFirstPage = 0x02, // the first page of its stream
    kLastPage = 0x04,
};

struct Page {
    std::size_t at = 0;         // in the file
    std::size_t headerSize = 0; // with the segment table
    std::size_t bodySize = 0;
    std::uint8_t flags = 0;
    std::uint32_t serial = 0;
    std::uint32_t sequence = 0;
    std::size_t segments = 0;
    std::size_t end() const { return at + headerSize + bodySize; }
    // The lacing value of segment `i`, in `bytes` (the file's head).
    std::uint8_t Lacing(const std::uint8_t* bytes, std::size_t i) const {
        return bytes[at + kPageHeaderBytes + i];
    }
};

// Whether the `size` bytes of `bytes` hold a whole page at `at`. A page, or
// NeedMore: `*need` is how many bytes from the start would say more (the
// header, then the segment table, then the body).
enum class PageStart { Page, NotAPage, NeedMore };
PageStart PeekPage(const std::uint8_t* bytes, std::size_t size, std::size_t at, std::size_t* need);

// Parses the page at `at` of `bytes`, whose header and body lie whole in the
// `size` bytes; false if it is no version-0 page or its CRC is wrong.
bool ParsePage(const std::uint8_t* bytes, std::size_t size, std::size_t at, Page* page);

// Computes the page's CRC anew and stores it in the page.
void StoreCrc(std::uint8_t* bytes, const Page& page);

} // namespace ogg
