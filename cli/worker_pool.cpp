/*
 * A queue that hands each item, in append order, to one of the threads waiting on it, and a runner
 * that starts numbered threads and joins them.
 */
#include "worker_pool.h"

#include <thread>
#include <vector>

void WorkList::Append(std::vector<WorkItem>& items) {
    if (items.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (WorkItem& item : items) items_.push_back(std::move(item));
        size_.store(items_.size(), std::memory_order_relaxed);
    }
    items.clear();
    available_.notify_all();
}

void WorkList::Close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    available_.notify_all();
}

bool WorkList::Take(std::size_t* index, const WorkItem** item) {
    std::unique_lock<std::mutex> lock(mutex_);
    available_.wait(lock, [this] { return taken_ < items_.size() || closed_; });
    // The wait is over, so nothing left here means closed; items appended before Close are still
    // handed out first.
    if (taken_ == items_.size()) return false;
    *index = taken_++;
    *item = &items_[*index];
    return true;
}

void RunWithWorkers(unsigned threads, const std::function<void(unsigned worker)>& body,
                    const std::function<void()>& meanwhile) {
    std::vector<std::thread> running;
    running.reserve(threads);
    for (unsigned worker = 0; worker < threads; ++worker) running.emplace_back(body, worker);
    // If the bodies wait in Take, this call must see the list closed, or the joins below never
    // return.
    meanwhile();
    for (std::thread& thread : running) thread.join();
}
