// The raw-I/O lower bound: the least work a real fold can do, without any of
// the editor's safety checks. Per file: open it for reading and writing, read
// its header in one read (a second one only for headers over 4 KiB), fold
// "Title", "WM/AlbumTitle" and "WM/AlbumArtist", one pwrite of the span of
// changed bytes, close.
//
// Usage: lower_bound [-t THREADS] [-b BATCH] FILE...
// Prints nothing. Exit status 0, or 1 if a file could not be opened or parsed
// (it is left as it was), or 2 without files.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "bound_header.h"
#include "bound_runner.h"

namespace {

// Reads the whole header into `header`; its size, or 0.
std::size_t ReadHeader(int fd, std::uint8_t* header) {
    ssize_t got = pread(fd, header, bound::kFirstRead, 0);
    if (got < 0) return 0;
    const std::uint64_t size = bound::HeaderSize(header, static_cast<std::size_t>(got));
    if (size == 0) return 0;
    if (std::uint64_t(got) < size) {
        const ssize_t rest = pread(fd, header + got, size - got, got);
        got = rest > 0 ? got + rest : got;
    }
    return std::uint64_t(got) >= size ? static_cast<std::size_t>(size) : 0;
}

bool FoldFile(const char* path, const bound::Buffers& buffers) {
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = false;
    if (const std::size_t size = ReadHeader(fd, buffers.header)) {
        std::memcpy(buffers.folded, buffers.header, size);
        const bound::Changes changes = bound::FoldHeader(buffers.header, size, buffers.folded);
        ok = changes.parsed;
        if (changes.Any()) {
            const std::size_t count = changes.end - changes.first;
            ok = pwrite(fd, buffers.folded + changes.first, count, off_t(changes.first)) ==
                 ssize_t(count);
        }
    }
    close(fd);
    return ok;
}

} // namespace

int main(int argc, char** argv) { return bound::RunOverFiles(argc, argv, FoldFile); }
