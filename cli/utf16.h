// UTF-16 to UTF-8 for the command-line tool's output (attribute values). File
// names come in through native_name.h on Linux.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

using WString = std::basic_string<WCHAR>;

// The code point at text[*at], at most `units` units long in all; *at moves past
// it. A lone surrogate gives U+FFFD.
char32_t NextCodePoint(const WCHAR* text, std::size_t units, std::size_t* at);

// Appends the UTF-8 form of a code point (U+FFFD for a surrogate).
void AppendUtf8(std::string& out, char32_t code);
