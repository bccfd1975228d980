#include "bound_runner.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "bound_header.h"

namespace bound {

namespace {

constexpr std::size_t kPage = 4096;

std::uint8_t* PageAligned(std::size_t bytes) {
    return static_cast<std::uint8_t*>(std::aligned_alloc(kPage, bytes));
}

} // namespace

int RunOverFiles(int argc, char** argv, FoldOne fold) {
    int first = 1;
    unsigned threads = 1;
    if (argc > 2 && !std::strcmp(argv[1], "-t")) {
        threads = static_cast<unsigned>(std::atoi(argv[2]));
        first = 3;
    }
    if (threads < 1 || first >= argc) return 2;

    char** const files = argv + first;
    const std::size_t count = static_cast<std::size_t>(argc - first);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        const Buffers buffers{PageAligned(kMaxHeader), PageAligned(kMaxHeader),
                              PageAligned(kMaxHeader)};
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;)
            if (!fold(files[i], buffers)) failed.store(true, std::memory_order_relaxed);
        std::free(buffers.header);
        std::free(buffers.folded);
        std::free(buffers.again);
    };
    std::vector<std::thread> running;
    for (unsigned t = 1; t < threads; ++t) running.emplace_back(work);
    work();
    for (std::thread& thread : running) thread.join();
    return failed ? 1 : 0;
}

} // namespace bound
