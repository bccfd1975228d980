// The fold: full-width ASCII forms and the ideographic space to ASCII.
#include "fold_to_half_width.h"

bool FoldToHalfWidth(WCHAR* text, std::size_t limit) {
    bool changed = false;
    for (std::size_t i = 0; i < limit; ++i) {
        const WCHAR unit = text[i];
        if (unit < 0x3000) { // below both ranges, as most units are
            if (unit == 0) break;
            continue;
        }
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
