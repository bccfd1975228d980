// The Ogg page CRC, eight bytes at a time by tables made at compile time
// ("slicing by 8"): table 0 is the CRC of each byte value at the top of the
// register, table k that of the byte k places further from the end.
#include "ogg_crc.h"

#include <array>

namespace ogg {

namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7;

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
    Tables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ kPolynomial : r << 1;
        tables[0][i] = r;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::uint32_t i = 0; i < 256; ++i) {
            const std::uint32_t previous = tables[k - 1][i];
            tables[k][i] = (previous << 8) ^ tables[0][previous >> 24];
        }
    return tables;
}

constexpr Tables kTables = MakeTables();

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

} // namespace

std::uint32_t Crc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
    const auto& t = kTables;
    for (; size >= 8; bytes += 8, size -= 8) {
        const std::uint32_t high = crc ^ BigEndian32(bytes);
        const std::uint32_t low = BigEndian32(bytes + 4);
        crc = t[7][high >> 24] ^ t[6][(high >> 16) & 0xFF] ^ t[5][(high >> 8) & 0xFF] ^ t[4][high & 0xFF] ^
              t[3][low >> 24] ^ t[2][(low >> 16) & 0xFF] ^ t[1][(low >> 8) & 0xFF] ^ t[0][low & 0xFF];
    }
    for (; size > 0; ++bytes, --size) crc = (crc << 8) ^ t[0][(crc >> 24) ^ *bytes];
    return crc;
}

} // namespace ogg
