// UTF-8 and UTF-16 for the command-line tool: file names as bytes on the way in,
// attribute values as UTF-8 on the way out.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

using WString = std::basic_string<WCHAR>;

// Decodes bytes as UTF-8. Every byte that is not part of a well-formed UTF-8
// sequence (0x80..0xFF only) becomes the lone surrogate U+DC00 + byte, so the
// bytes can be recovered exactly from the result.
WString DecodeUtf8Escaped(std::string_view bytes);

// The code point at text[*at], at most `units` units long in all; *at moves past
// it. A lone surrogate gives U+FFFD.
char32_t NextCodePoint(const WCHAR* text, std::size_t units, std::size_t* at);

// Appends the UTF-8 form of a code point (U+FFFD for a surrogate).
void AppendUtf8(std::string& out, char32_t code);
