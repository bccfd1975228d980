// The text encodings of ID3v2 frames, to UTF-16 code units and back.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "id3_tag.h"

namespace id3 {

// True for UTF-8 with no overlong form, surrogate or value past U+10FFFF, so
// that decoding and encoding again gives the same bytes.
bool IsWellFormedUtf8(const std::uint8_t* text, std::size_t size);

// The units of a value of a frame in `encoding` (well-formed; see SplitValues).
void DecodeValue(const std::uint8_t* text, std::size_t size, Encoding encoding, bool bigEndian,
                 std::vector<WCHAR>* units);

// The bytes of `count` units in `encoding`, UTF-16 in the given order. False
// for UTF-8 of units that are not well-formed UTF-16, and for ISO-8859-1,
// which is never written.
bool EncodeValue(const WCHAR* units, std::size_t count, Encoding encoding, bool bigEndian,
                 std::vector<std::uint8_t>* bytes);

} // namespace id3
