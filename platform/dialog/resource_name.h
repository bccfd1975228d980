// A name in a resource file or a dialog template: either a 16-bit ordinal
// (stored as 0xFFFF and the number) or a NUL-terminated UTF-16 string.
#pragma once

#include <windows.h>

#include <string>

struct ResourceName {
    bool isOrdinal = true;
    WORD ordinal = 0; // when isOrdinal
    std::u16string text; // otherwise
};

inline ResourceName OrdinalName(WORD ordinal) { return {true, ordinal, {}}; }
inline ResourceName TextName(std::u16string text) { return {false, 0, std::move(text)}; }

// Little-endian reading with bounds checks, for the .res file and the template.
struct ByteReader {
    const BYTE* data;
    std::size_t size;
    std::size_t offset = 0;
    bool failed = false;

    WORD Word();
    DWORD Dword();
    // A NUL-terminated UTF-16 string.
    std::u16string String();
    // sz_Or_Ord: 0xFFFF and an ordinal, or a string (an empty string is 0x0000).
    ResourceName Name();
    void Skip(std::size_t bytes);
    void AlignTo(std::size_t alignment);
};
