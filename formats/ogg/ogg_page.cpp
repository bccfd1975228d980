// Reading an Ogg page header and checking its CRC.
#include "ogg_page.h"

#include <cstring>

#include <byte_cursor.h>

#include "ogg_crc.h"

namespace ogg {

namespace {

// Measures one page in a buffer, reads its header and keeps its CRC true. PeekPage works out the
// page's length in stages, asking for more bytes until header, segment table and body are all
// there. ParsePage starts from that length and accepts the page only if its CRC matches. StoreCrc
// repeats the same sum once a body has been rewritten.
std::uint32_t PageCrc(const std::uint8_t* bytes, const Page& page) {
    static const std::uint8_t kZeros[4] = {};
    const std::uint8_t* p = bytes + page.at;
    std::uint32_t crc = Crc(0, p, kCrcAt);
    // Zeros go in for the CRC field, so the sum does not depend on what is stored there.
    crc = Crc(crc, kZeros, 4);
    return Crc(crc, p + kCrcAt + 4, page.headerSize + page.bodySize - kCrcAt - 4);
}

} // namespace

PageStart PeekPage(const std::uint8_t* bytes, std::size_t size, std::size_t at, std::size_t* need) {
    *need = at + kPageHeaderBytes;
    if (size < *need) return PageStart::NeedMore;
    const std::uint8_t* p = bytes + at;
    if (std::memcmp(p, "OggS", 4) != 0 || p[4] != 0) return PageStart::NotAPage;
    const std::size_t segments = p[kSegmentCountAt];
    *need += segments;
    if (size < *need) return PageStart::NeedMore;
    std::size_t body = 0;
    // Lacing values 255 and 10 give a body of 265 bytes; at offset 0 the page then needs 27 + 2 +
    // 265 = 294.
    for (std::size_t i = 0; i < segments; ++i) body += p[kPageHeaderBytes + i];
    *need += body;
    return size < *need ? PageStart::NeedMore : PageStart::Page;
}

bool ParsePage(const std::uint8_t* bytes, std::size_t size, std::size_t at, Page* page) {
    std::size_t need = 0;
    if (PeekPage(bytes, size, at, &need) != PageStart::Page) return false;
    bytes::ByteCursor cursor(bytes, at, size);
    cursor.Skip(5);
    page->at = at;
    page->flags = cursor.U8();
    cursor.Skip(8); // granule position
    page->serial = cursor.U32();
    page->sequence = cursor.U32();
    const std::uint32_t crc = cursor.U32();
    page->segments = cursor.U8();
    page->headerSize = kPageHeaderBytes + page->segments;
    page->bodySize = need - at - page->headerSize;
    return cursor.ok() && PageCrc(bytes, *page) == crc;
}

void StoreCrc(std::uint8_t* bytes, const Page& page) {
    const std::uint32_t crc = PageCrc(bytes, page);
    // Lowest byte first.
    for (int i = 0; i < 4; ++i) bytes[page.at + kCrcAt + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

} // namespace ogg
