// UTF-16 paths to and from the UTF-8 names of a POSIX file system, without loss.
// A name byte that is not part of valid UTF-8 travels in UTF-16 as a lone low
// surrogate U+DC80..U+DCFF (the program's start-up maps undecodable argument
// bytes that way), and turns back into that byte here.
#pragma once

#include <windows.h>

#include <string>

namespace wmeditor {

// False if the path holds any other lone surrogate, or escaped bytes that would
// read back as different text: such a path names no file without loss.
bool Utf16PathToUtf8(const WCHAR* path, std::string* out);

// Valid UTF-8 decodes as such; every other byte becomes U+DC00 + byte.
void Utf8PathToUtf16(const char* path, std::basic_string<WCHAR>* out);

} // namespace wmeditor
