// The raw-I/O lower bound: the least work a real fold can do, without any of
// the editor's safety checks. Per file: open it for reading and writing, read
// its header in one read (a second one only for headers over 4 KiB), fold
// "Title", "WM/AlbumTitle" and "WM/AlbumArtist", one pwrite of the span of
// changed bytes, close.
//
// Usage: lower_bound [-t THREADS] [-p PROCESSES] [-b BATCH] FILE...
// Prints nothing. Exit status 0, or 1 if a file could not be opened or parsed
// (it is left as it was), or 2 without files.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "bound_header.h"
#include "bound_runner.h"

namespace {

bool FoldFile(const char* path, const bound::Buffers& buffers) {
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = false;
    if (const std::size_t size = bound::ReadHeader(fd, buffers.header)) {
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
