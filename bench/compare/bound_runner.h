// The driver of the two lower bounds:
// `PROGRAM [-t THREADS] [-p PROCESSES] [-b BATCH] FILE...`. THREADS (default 1)
// threads take the files from one shared counter, BATCH (default 1) at a time,
// each thread with its own page-aligned buffers. PROCESSES (default 1)
// processes each do so over their own share of the files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bound {

struct Buffers {
    std::uint8_t* header; // the header as read
    std::uint8_t* folded; // the header with the folded values
    std::uint8_t* again;  // the header as read again before the write
};

// Folds one file; false if it could not be opened or parsed (left as it was).
using FoldOne = bool (*)(const char* path, const Buffers& buffers);

// Reads the whole header of the open file into `header` (kMaxHeader bytes):
// one read of kFirstRead bytes, a second one only for a larger header. Its
// size, or 0 if it is not a whole ASF header.
std::size_t ReadHeader(int fd, std::uint8_t* header);

// Runs `fold` over the files of the command line. Exit status 0, or 1 if a
// file failed, or 2 on bad usage.
int RunOverFiles(int argc, char** argv, FoldOne fold);

} // namespace bound
