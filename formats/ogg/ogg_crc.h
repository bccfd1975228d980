// The CRC of an Ogg page: polynomial 0x04C11DB7, initial value 0, bits not
// reflected, no final XOR, over the whole page with its CRC field as zeros.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ogg {

// The CRC of `size` bytes, going on from `crc` (0 for the first bytes).
std::uint32_t Crc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size);

} // namespace ogg
