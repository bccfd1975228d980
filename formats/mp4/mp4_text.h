// The text of a data atom's value as UTF-16 units, the editor's text inside,
// and back: UTF-8 (type 1) and big-endian UTF-16 (type 2).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mp4 {

using Text = std::basic_string<WCHAR>;

// False for bytes that are not well-formed in their encoding: for UTF-8 an
// overlong form, a surrogate, a code point past U+10FFFF or a cut sequence;
// for UTF-16 an odd length or an unpaired surrogate.
bool DecodeText(std::uint32_t type, const std::uint8_t* bytes, std::size_t size, Text* text);
// False for units that are not well-formed UTF-16 (an unpaired surrogate).
bool EncodeText(std::uint32_t type, const WCHAR* text, std::size_t units,
                std::vector<std::uint8_t>* bytes);

} // namespace mp4
