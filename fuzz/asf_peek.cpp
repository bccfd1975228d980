#include "asf_peek.h"

#include <asf_guids.h>

namespace {

using namespace asf_guids;

std::uint64_t Le(const std::uint8_t* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

} // namespace

std::optional<AsfPeek> PeekAsf(const std::vector<std::uint8_t>& file) {
    if (file.size() < 30 || !GuidAt(file.data(), kHeaderObject)) return std::nullopt;
    AsfPeek peek;
    peek.headerSize = Le(&file[16], 8);
    if (peek.headerSize < 30 || peek.headerSize > file.size()) return std::nullopt;
    for (std::uint64_t at = 30; at + 24 <= peek.headerSize;) {
        const std::uint64_t size = Le(&file[at + 16], 8);
        if (size < 24 || size > peek.headerSize - at) break;
        if (!peek.fileSize && GuidAt(&file[at], kFilePropertiesObject) && size >= 92) {
            peek.fileSize = Le(&file[at + 40], 8);
            peek.broadcast = (file[at + 88] & 1) != 0;
        }
        at += size;
    }
    return peek;
}
