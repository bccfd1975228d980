// The ring of slots between the walk, the workers and the ordered output, and
// who wakes whom (see work_ring.h).
#include "work_ring.h"

#include <algorithm>

namespace {

// The most slots one worker takes at a time, and the least while the walk
// goes on: a worker's share of what waits, within these bounds.
constexpr std::size_t kMostTaken = kMostTakenAtOnce;
constexpr std::size_t kLeastTaken = 8;
// A worker that leaves this many slots waiting wakes another: more than the
// walk hands on at a time (16), so that only a backlog wakes one more.
constexpr std::size_t kWakeAt = 2 * kMostTaken;
// The share of the ring that must be free before a waiting walk goes on (so
// that it does not wake for every slot).
constexpr std::size_t kFreeToResume = 8; // one eighth

} // namespace

WorkRing::WorkRing(std::size_t capacity, unsigned workers, std::function<void(FileSlot&)> emit,
                   std::function<bool()> interrupted)
    : slots_(capacity), workers_(std::max(workers, 1u)), emit_(std::move(emit)),
      interrupted_(std::move(interrupted)), sleepers_(workers_), started_(workers_),
      states_(capacity, kPending), limit_(capacity) {
    asleep_.reserve(workers_);
}

void WorkRing::StartWorkers(std::function<void(unsigned worker)> start) {
    start_ = std::move(start);
    started_ = 0;
}

WorkRing::Wake WorkRing::WakeOne() {
    Wake wake;
    if (!asleep_.empty()) {
        wake.worker = asleep_.back();
        asleep_.pop_back();
        sleepers_[wake.worker].woken = true;
    } else if (started_ < workers_) {
        wake.worker = started_++;
        wake.start = true;
    } else {
        return wake;
    }
    wakes_.fetch_add(1, std::memory_order_relaxed);
    return wake;
}

// A sleeper's condition lives as long as the ring, so it may be notified
// after the lock is given up: the worker, if it saw `woken` first, takes the
// notification for a spurious one.
void WorkRing::Notify(Wake wake) {
    if (wake.worker == kNobody) return;
    if (wake.start) {
        start_(wake.worker);
    } else {
        sleepers_[wake.worker].condition.notify_one();
    }
}

// Under the lock: every sleeping worker goes on (none is started).
void WorkRing::WakeEveryone() {
    while (!asleep_.empty()) {
        const unsigned worker = asleep_.back();
        asleep_.pop_back();
        sleepers_[worker].woken = true;
        sleepers_[worker].condition.notify_one();
        wakes_.fetch_add(1, std::memory_order_relaxed);
    }
}

void WorkRing::StopLocked() {
    stopped_.store(true, std::memory_order_relaxed);
    WakeEveryone();
    spaceCondition_.notify_all();
}

void WorkRing::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    StopLocked();
}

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
            // Every filled slot is published, so a worker is awake for it
            // and asks `interrupted` between its files; ask here too, before
            // the first wait.
            if (interrupted_()) {
                StopLocked();
                break;
            }
            walkWaiting_ = true;
            spaceCondition_.wait(lock);
            walkWaiting_ = false;
        }
        limit_ = head_ + capacity;
    }
    if (stopped_.load(std::memory_order_relaxed)) return nullptr;
    return &Slot(next_++);
}

void WorkRing::Publish() {
    Wake woken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (next_ == filled_) return;
        filled_ = next_;
        // A worker when none is awake. More are woken by the workers awake
        // (in Take), so that the walk, often the slowest, spends no time on it.
        if (Awake() == 0) woken = WakeOne();
    }
    found_.store(next_, std::memory_order_relaxed);
    Notify(woken);
}

void WorkRing::Close() {
    Wake woken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        filled_ = next_;
        closed_ = true;
        // Each sleeping worker has one more Take to make, to hear of the end;
        // and files never handed on need one running.
        WakeEveryone();
        if (Awake() == 0 && taken_ < filled_) woken = WakeOne();
    }
    found_.store(next_, std::memory_order_relaxed);
    closedFlag_.store(true, std::memory_order_relaxed);
    Notify(woken);
}

bool WorkRing::Ahead() const {
    return found_.load(std::memory_order_relaxed) - takenCount_.load(std::memory_order_relaxed) >=
           slots_.size() / 4;
}

bool WorkRing::Take(unsigned worker, Range* range, std::size_t most) {
    Wake woken;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (stopped_) return false;
            if (taken_ < filled_) break;
            if (closed_) return false;
            // Nothing waits, so no worker is needed for it: sleep until the
            // walk or another worker has some.
            if (interrupted_()) {
                StopLocked();
                return false;
            }
            Sleeper& me = sleepers_[worker];
            asleep_.push_back(worker);
            while (!me.woken) me.condition.wait(lock);
            me.woken = false;
        }
        // An even share of what waits among the workers awake, so that the
        // last files of a run are spread over them too.
        const std::size_t waiting = filled_ - taken_;
        const std::size_t awake = Awake();
        const std::size_t least = closed_ ? 1 : kLeastTaken;
        const std::size_t count =
            std::min(waiting, std::clamp<std::size_t>(waiting / awake, least, std::max(most, least)));
        range->first = taken_;
        range->count = count;
        taken_ += count;
        takenCount_.store(taken_, std::memory_order_relaxed);
        if (waiting - count >= kWakeAt) woken = WakeOne();
    }
    Notify(woken);
    return true;
}

void WorkRing::Complete(Range range, std::size_t processed) {
    bool resumeWalk;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const std::size_t capacity = slots_.size();
        for (std::size_t i = 0; i < range.count; ++i)
            states_[(range.first + i) % capacity] = i < processed ? kDone : kLeft;
        resumeWalk = EmitReady(lock);
    }
    if (resumeWalk) spaceCondition_.notify_one();
}

// Emits every slot from the head on that is done, one thread at a time: the
// thread that finds the head done emits, the others go back to work.
bool WorkRing::EmitReady(std::unique_lock<std::mutex>& lock) {
    if (emitting_) return false;
    emitting_ = true;
    const std::size_t capacity = slots_.size();
    bool resumeWalk = false;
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
        if (walkWaiting_ && head_ >= walkResumeAt_) {
            walkWaiting_ = false; // woken once
            resumeWalk = true;
        }
    }
    emitting_ = false;
    return resumeWalk;
}
