// The program's icon as the build rendered it, one PNG per size, embedded in
// the Linux program for its window icon.
#pragma once

#include <cstddef>

struct IconImage {
    int size; // width and height in pixels
    const unsigned char* png;
    std::size_t length;
};

extern const IconImage kIconImages[];
extern const std::size_t kIconImageCount;
