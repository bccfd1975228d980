// A comment's value, UTF-8 in the file, as UTF-16 code units and back.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vorbis {

// The units of well-formed UTF-8 (no overlong form, surrogate or value past
// U+10FFFF, so that encoding them again gives the same bytes); false for any
// other bytes.
bool DecodeUtf8(std::string_view bytes, std::basic_string<WCHAR>* units);

// The UTF-8 of `units`; false if they are not well-formed UTF-16.
bool EncodeUtf8(std::basic_string_view<WCHAR> units, std::string* bytes);

} // namespace vorbis
