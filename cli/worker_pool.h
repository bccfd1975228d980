// A fixed number of threads sharing one list of work.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

// Hands out the indices 0..count-1, each once, to whichever worker asks.
class WorkQueue {
public:
    explicit WorkQueue(std::size_t count) : count_(count) {}
    bool Take(std::size_t* index) {
        *index = next_.fetch_add(1, std::memory_order_relaxed);
        return *index < count_;
    }

private:
    std::atomic<std::size_t> next_{0};
    const std::size_t count_;
};

// Runs body(worker) for worker 0..threads-1, each on its own thread, and
// returns when all have returned.
void RunOnThreads(unsigned threads, const std::function<void(unsigned worker)>& body);
