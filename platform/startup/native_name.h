// File-system names (bytes, UTF-8 by convention) as UTF-16 text, without loss:
// the metadata editor turns the text back into the very same bytes.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Well-formed UTF-8 becomes its UTF-16. Each byte that is not part of a
// well-formed sequence becomes the lone surrogate U+DC00 + byte, which no
// well-formed name yields.
std::u16string NativeNameToUtf16(std::string_view bytes);
