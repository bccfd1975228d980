// The lower bounds' driver: files from a shared counter to threads and processes, timed.
#include "bound_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "bound_header.h"

namespace bound {

namespace {

constexpr std::size_t kPage = 4096;

// aligned_alloc wants a size that is a multiple of the alignment; kMaxHeader is 256 pages. The
// caller releases the block with free.
std::uint8_t* PageAligned(std::size_t bytes) {
    return static_cast<std::uint8_t*>(std::aligned_alloc(kPage, bytes));
}

} // namespace

std::size_t ReadHeader(int fd, std::uint8_t* header) {
    ssize_t got = pread(fd, header, kFirstRead, 0);
    if (got < 0) return 0;
    const std::uint64_t size = HeaderSize(header, static_cast<std::size_t>(got));
    if (size == 0) return 0;
    // Only the missing tail is read, placed right behind the first part. HeaderSize has already
    // capped the size, so it fits the buffer. A file that ends early fails the final check and
    // gives 0.
    if (std::uint64_t(got) < size) {
        const ssize_t rest = pread(fd, header + got, size - got, got);
        got = rest > 0 ? got + rest : got;
    }
    return std::uint64_t(got) >= size ? static_cast<std::size_t>(size) : 0;
}

int RunOverFiles(int argc, char** argv, FoldOne fold) {
    int first = 1;
    unsigned threads = 1;
    unsigned processes = 1;
    std::size_t batch = 1;
    while (first + 1 < argc && argv[first][0] == '-') {
        if (!std::strcmp(argv[first], "-t")) {
            threads = static_cast<unsigned>(std::atoi(argv[first + 1]));
        } else if (!std::strcmp(argv[first], "-p")) {
            processes = static_cast<unsigned>(std::atoi(argv[first + 1]));
        } else if (!std::strcmp(argv[first], "-b")) {
            batch = static_cast<std::size_t>(std::atoi(argv[first + 1]));
        } else {
            return 2;
        }
        first += 2;
    }
    if (threads < 1 || processes < 1 || batch < 1 || first >= argc) return 2;

    // With -p, each process takes its own share of the files, one after
    // another on the command line; this one the first.
    char** files = argv + first;
    std::size_t count = static_cast<std::size_t>(argc - first);
    std::vector<pid_t> children;
    const std::size_t all = count;
    unsigned share = 0;
    // Forking comes before any thread is started, because a child inherits only the thread that
    // called fork.
    for (unsigned p = 1; p < processes; ++p) {
        const pid_t child = fork();
        if (child < 0) return 1;
        if (child == 0) {
            share = p;
            // The siblings belong to the parent, so a child must not wait for them; it leaves the
            // loop and runs its own share below.
            children.clear();
            break;
        }
        children.push_back(child);
    }
    // Both ends use the same rounding, so shares neither overlap nor leave gaps: 10 files over 3
    // processes split at 0, 3, 6 and 10. `count` is reused here, hence the saved `all`.
    files += all * share / processes;
    count = all * (share + 1) / processes - all * share / processes;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        const Buffers buffers{PageAligned(kMaxHeader), PageAligned(kMaxHeader),
                              PageAligned(kMaxHeader)};
        // Each fetch_add claims a batch no other thread gets. With 10 files and batches of 4, the
        // claims start at 0, 4 and 8; the inner test cuts the last to two files, and a claim of 12
        // ends the loop.
        for (std::size_t at; (at = next.fetch_add(batch, std::memory_order_relaxed)) < count;)
            for (std::size_t i = at; i < at + batch && i < count; ++i)
                if (!fold(files[i], buffers)) failed.store(true, std::memory_order_relaxed);
        std::free(buffers.header);
        std::free(buffers.folded);
        std::free(buffers.again);
    };
    std::vector<std::thread> running;
    for (unsigned t = 1; t < threads; ++t) running.emplace_back(work);
    // The calling thread works too, so one thread means none is started.
    work();
    // Joining also makes the relaxed stores to `failed` visible before it is read.
    for (std::thread& thread : running) thread.join();
    for (const pid_t child : children) {
        int status = 0;
        // A child's failure arrives only through its exit status; one ended by a signal counts as
        // failed too.
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status))
            failed = true;
    }
    return failed ? 1 : 0;
}

} // namespace bound
