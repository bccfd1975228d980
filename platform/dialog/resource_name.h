// A name in a resource file or a dialog template: either a 16-bit ordinal
// (stored as 0xFFFF and the number) or a NUL-terminated UTF-16 string.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

struct ResourceName {
    bool isOrdinal = true;
    WORD ordinal = 0; // when isOrdinal
    std::u16string text; // otherwise
};

inline ResourceName OrdinalName(WORD ordinal) { return {true, ordinal, {}}; }
inline ResourceName TextName(std::u16string text) { return {false, 0, std::move(text)}; }
