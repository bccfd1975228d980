// Little-endian reading with bounds checks, for the .res file and the
// dialog template. A read past the end sets `failed` and yields zeros.
#pragma once

#include <windows.h>

#include <string>

#include "resource_name.h"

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
