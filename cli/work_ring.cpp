#include "work_ring.h"

#include <algorithm>
#include <chrono>

namespace {

// The most slots one worker takes at a time, and the share of the ring that
// must be free before a waiting walk goes on (so that it does not wake for
// every slot).
constexpr std::size_t kMostTaken = 32;
constexpr std::size_t kFreeToResume = 8; // one eighth
// A waiting thread looks at `interrupted` this often.
constexpr auto kPoll = std::chrono::milliseconds(20);

} // namespace

WorkRing::WorkRing(std::size_t capacity, unsigned workers, std::function<void(FileSlot&)> emit,
                   std::function<bool()> interrupted)
    : slots_(capacity), workers_(std::max(workers, 1u)), emit_(std::move(emit)),
      interrupted_(std::move(interrupted)), states_(capacity, kPending), limit_(capacity) {}

bool WorkRing::Stopped() {
    if (stopped_.load(std::memory_order_relaxed)) return true;
    if (!interrupted_()) return false;
    Stop();
    return true;
}

FileSlot* WorkRing::Fill() {
    if (next_ == limit_) {
        Publish();
        std::unique_lock<std::mutex> lock(mutex_);
        const std::size_t capacity = slots_.size();
        walkResumeAt_ = next_ - capacity + std::max<std::size_t>(capacity / kFreeToResume, 1);
        while (!stopped_ && head_ < walkResumeAt_) {
            walkWaiting_ = true;
            spaceCondition_.wait_for(lock, kPoll);
            walkWaiting_ = false;
            if (!stopped_ && interrupted_()) {
                lock.unlock();
                Stop();
                lock.lock();
            }
        }
        limit_ = head_ + capacity;
    }
    if (stopped_.load(std::memory_order_relaxed)) return nullptr;
    return &Slot(next_++);
}

void WorkRing::Publish() {
    std::size_t published;
    unsigned waiting;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        published = next_ - filled_;
        filled_ = next_;
        waiting = workersWaiting_;
    }
    found_.store(next_, std::memory_order_relaxed);
    if (published == 0 || waiting == 0) return;
    if (published >= waiting) {
        workCondition_.notify_all();
    } else {
        for (std::size_t i = 0; i < published; ++i) workCondition_.notify_one();
    }
}

void WorkRing::Close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        filled_ = next_;
        closed_ = true;
    }
    found_.store(next_, std::memory_order_relaxed);
    closedFlag_.store(true, std::memory_order_relaxed);
    workCondition_.notify_all();
}

bool WorkRing::Ahead() const {
    return found_.load(std::memory_order_relaxed) - takenCount_.load(std::memory_order_relaxed) >=
           slots_.size() / 4;
}

bool WorkRing::Take(Range* range) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stopped_) return false;
        if (taken_ < filled_) break;
        if (closed_) return false;
        ++workersWaiting_;
        workCondition_.wait_for(lock, kPoll);
        --workersWaiting_;
        if (!stopped_ && interrupted_()) {
            lock.unlock();
            Stop();
            return false;
        }
    }
    // An even share of what is there, so that the last files of a run are
    // spread over the workers too.
    const std::size_t waiting = filled_ - taken_;
    const std::size_t count = std::clamp<std::size_t>(waiting / workers_, 1, kMostTaken);
    range->first = taken_;
    range->count = count;
    taken_ += count;
    takenCount_.store(taken_, std::memory_order_relaxed);
    return true;
}

void WorkRing::Complete(Range range, std::size_t processed) {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::size_t capacity = slots_.size();
    for (std::size_t i = 0; i < range.count; ++i)
        states_[(range.first + i) % capacity] = i < processed ? kDone : kLeft;
    EmitReady(lock);
}

// Emits every slot from the head on that is done, one thread at a time: the
// thread that finds the head done emits, the others go back to work.
void WorkRing::EmitReady(std::unique_lock<std::mutex>& lock) {
    if (emitting_) return;
    emitting_ = true;
    const std::size_t capacity = slots_.size();
    for (;;) {
        std::size_t end = head_;
        while (end < taken_ && states_[end % capacity] != kPending) ++end;
        if (end == head_) break;
        const std::size_t begin = head_;
        lock.unlock();
        // These slots are no one else's until the head moves past them.
        for (std::size_t i = begin; i < end; ++i)
            if (states_[i % capacity] == kDone) emit_(Slot(i));
        lock.lock();
        for (std::size_t i = begin; i < end; ++i) states_[i % capacity] = kPending;
        head_ = end;
        if (walkWaiting_ && head_ >= walkResumeAt_) spaceCondition_.notify_one();
    }
    emitting_ = false;
}

void WorkRing::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
    }
    workCondition_.notify_all();
    spaceCondition_.notify_all();
}
