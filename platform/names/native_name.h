// File-system names (bytes, UTF-8 by convention) as UTF-16 text and back,
// without loss. This is the one rule for every part that carries a Linux name
// as UTF-16: the start-up's arguments, dropped names, the command-line tool,
// and the metadata editor, which turns the text back into the same bytes.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Well-formed UTF-8 becomes its UTF-16. Each byte that is not part of a
// well-formed sequence becomes the lone surrogate U+DC00 + byte
// (U+DC80..U+DCFF), which no well-formed name yields.
std::basic_string<WCHAR> NativeNameToUtf16(std::string_view bytes);
// The same into `text`, whose storage is reused.
void NativeNameToUtf16(std::string_view bytes, std::basic_string<WCHAR>* text);

// The bytes of the name that NativeNameToUtf16 turned into `text`. False if
// the text holds any other lone surrogate, or escaped bytes that would read back
// as different text: such a text names no file without loss.
bool NativeNameFromUtf16(const WCHAR* text, std::string* bytes);
