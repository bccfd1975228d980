// Whether one version of a file differs from another only by folding: each
// byte that differs belongs to a UTF-16LE unit U+FF01..U+FF5D that became
// U+0021..U+007D, or U+3000 that became U+0020.
#pragma once

#include <cstdint>
#include <vector>

bool DiffersOnlyByFolding(const std::vector<std::uint8_t>& before,
                          const std::vector<std::uint8_t>& after);
