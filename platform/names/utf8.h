// UTF-8 from code points: the one encoder for every part that writes UTF-8
// (file names back to bytes, the command-line tool's output).
#pragma once

#include <cstddef>
#include <string>

// The longest encoding of one code point.
inline constexpr std::size_t kMostUtf8Bytes = 4;

// Writes the UTF-8 bytes of `code` (U+0000..U+10FFFF) at `out`, which has room
// for kMostUtf8Bytes, and returns how many. A surrogate is encoded as it is;
// each caller decides first what a surrogate becomes.
std::size_t EncodeUtf8(char32_t code, char* out);
// The same, appended to `out`.
void EncodeUtf8(char32_t code, std::string* out);
