// The safe lower bound: the least I/O that keeps every safety check the
// editor makes. Per file: open it read-only, read its header (one read, a
// second one only for headers over 4 KiB), close. Only for a file that
// changes, before that close an fstat for its identity; then open it for
// writing, fstat (the same device, inode and size), read the header again and
// compare it with the first read, one pwrite of the span of changed bytes,
// close.
//
// Usage: safe_bound [-t THREADS] [-p PROCESSES] [-b BATCH] FILE...
// Prints nothing. Exit status 0, or 1 if a file could not be opened or parsed
// or was changed in between (it is left as it was), or 2 without files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "bound_header.h"
#include "bound_runner.h"

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size;
}

// Writes the changed span after checking that the file is still the one read.
bool WriteChanges(const char* path, const struct stat& read, std::size_t size,
                  const bound::Buffers& buffers, const bound::Changes& changes) {
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat now;
    bool ok = fstat(fd, &now) == 0 && SameFile(read, now) &&
              pread(fd, buffers.again, size, 0) == ssize_t(size) &&
              !std::memcmp(buffers.again, buffers.header, size);
    if (ok) {
        const std::size_t count = changes.end - changes.first;
        ok = pwrite(fd, buffers.folded + changes.first, count, off_t(changes.first)) ==
             ssize_t(count);
    }
    close(fd);
    return ok;
}

bool FoldFile(const char* path, const bound::Buffers& buffers) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::size_t size = bound::ReadHeader(fd, buffers.header);
    if (size == 0) {
        close(fd);
        return false;
    }
    std::memcpy(buffers.folded, buffers.header, size);
    const bound::Changes changes = bound::FoldHeader(buffers.header, size, buffers.folded);
    if (!changes.Any()) {
        close(fd);
        return changes.parsed;
    }
    struct stat read;
    const bool known = fstat(fd, &read) == 0;
    close(fd);
    return known && WriteChanges(path, read, size, buffers, changes);
}

} // namespace

int main(int argc, char** argv) { return bound::RunOverFiles(argc, argv, FoldFile); }
