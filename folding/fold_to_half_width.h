// The one text transformation of Tarnwick: full-width ASCII forms and the
// ideographic space become their half-width (ASCII) forms.
#pragma once

#include <windows.h>

#include <cstddef>

// Folds the NUL-terminated UTF-16 text in place, looking at no more than
// `limit` units. U+FF01..U+FF5D become U+0021..U+007D and U+3000 becomes
// U+0020; every other unit stays. Returns true if any unit was replaced.
bool FoldToHalfWidth(WCHAR* text, std::size_t limit);
