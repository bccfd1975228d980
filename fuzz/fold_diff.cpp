// Whether two versions of a file differ only by folding.
#include "fold_diff.h"

namespace {

bool IsFoldedUnit(const std::uint8_t* before, const std::uint8_t* after) {
    const unsigned unitBefore = before[0] | (before[1] << 8);
    const unsigned unitAfter = after[0] | (after[1] << 8);
    if (unitBefore >= 0xFF01 && unitBefore <= 0xFF5D) return unitAfter == unitBefore - 0xFEE0;
    return unitBefore == 0x3000 && unitAfter == 0x0020;
}

} // namespace

// Both bytes of a folded unit change, so the first byte that differs is always
// the start of one.
bool DiffersOnlyByFolding(const std::vector<std::uint8_t>& before,
                          const std::vector<std::uint8_t>& after) {
    if (before.size() != after.size()) return false;
    for (std::size_t i = 0; i < before.size();) {
        if (before[i] == after[i]) {
            ++i;
            continue;
        }
        if (i + 1 >= before.size() || !IsFoldedUnit(&before[i], &after[i])) return false;
        i += 2;
    }
    return true;
}
