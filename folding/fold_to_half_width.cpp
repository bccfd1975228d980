#include "fold_to_half_width.h"

bool FoldToHalfWidth(WCHAR* text, std::size_t limit) {
    bool changed = false;
    for (std::size_t i = 0; i < limit && text[i] != 0; ++i) {
        const WCHAR unit = text[i];
        if (unit >= 0xFF01 && unit <= 0xFF5D) {
            text[i] = static_cast<WCHAR>(unit - 0xFEE0);
            changed = true;
        } else if (unit == 0x3000) {
            text[i] = 0x0020;
            changed = true;
        }
    }
    return changed;
}
