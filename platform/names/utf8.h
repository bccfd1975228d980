// UTF-8 from code points: the one encoder for every part that writes UTF-8
// (file names back to bytes, the command-line tool's output).
#pragma once

#include <string>

// Appends the UTF-8 bytes of `code` (U+0000..U+10FFFF). A surrogate is encoded
// as it is; each caller decides first what a surrogate becomes.
void EncodeUtf8(char32_t code, std::string* out);
