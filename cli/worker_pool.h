// Workers that take files from a list while it is still being filled.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "file_walk.h"

// The files of the run, in order: appended by the walk, taken by the workers.
class WorkList {
public:
    // Appends the items, in order, and empties `items`.
    void Append(std::vector<WorkItem>& items);
    // No more items will come.
    void Close();
    // Waits for the next item not yet taken. False once the list is closed and
    // every item has been taken. The item stays valid until the list is gone.
    bool Take(std::size_t* index, const WorkItem** item);
    // The number of items appended so far.
    std::size_t Size() const { return size_.load(std::memory_order_relaxed); }

private:
    std::mutex mutex_;
    std::condition_variable available_;
    std::deque<WorkItem> items_; // a deque keeps references valid as it grows
    std::atomic<std::size_t> size_{0};
    std::size_t taken_ = 0;
    bool closed_ = false;
};

// Runs body(worker) for worker 0..threads-1, each on its own thread, runs
// `meanwhile` on the calling thread, and returns when all have returned.
void RunWithWorkers(unsigned threads, const std::function<void(unsigned worker)>& body,
                    const std::function<void()>& meanwhile);
