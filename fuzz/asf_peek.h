// A few fields of an ASF file, read independently of the editor, for checking
// what the editor wrote. Every read is bounds-checked; a field that is not
// there reads as absent.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct AsfPeek {
    std::uint64_t headerSize = 0;             // the Header Object's size field
    std::optional<std::uint64_t> fileSize;    // File Properties' File Size
    bool broadcast = false;                   // File Properties' Broadcast flag
};

// Reads the Header Object's size and walks its children for File Properties.
std::optional<AsfPeek> PeekAsf(const std::vector<std::uint8_t>& file);
