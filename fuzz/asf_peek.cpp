#include "asf_peek.h"

#include <cstring>

namespace {

const std::uint8_t kHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const std::uint8_t kFilePropertiesGuid[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                              0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};

std::uint64_t Le(const std::uint8_t* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

} // namespace

std::optional<AsfPeek> PeekAsf(const std::vector<std::uint8_t>& file) {
    if (file.size() < 30 || std::memcmp(file.data(), kHeaderGuid, 16) != 0) return std::nullopt;
    AsfPeek peek;
    peek.headerSize = Le(&file[16], 8);
    if (peek.headerSize < 30 || peek.headerSize > file.size()) return std::nullopt;
    for (std::uint64_t at = 30; at + 24 <= peek.headerSize;) {
        const std::uint64_t size = Le(&file[at + 16], 8);
        if (size < 24 || size > peek.headerSize - at) break;
        if (!peek.fileSize && std::memcmp(&file[at], kFilePropertiesGuid, 16) == 0 && size >= 92) {
            peek.fileSize = Le(&file[at + 40], 8);
            peek.broadcast = (file[at + 88] & 1) != 0;
        }
        at += size;
    }
    return peek;
}
