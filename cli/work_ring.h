// The files of the run between the walk and the output: a fixed ring of
// slots, filled in walk order by one thread, taken by the workers a range at a
// time, and handed to the output in walk order as each range before it is
// done. Its memory does not grow with the number of files, and a slot's
// strings keep their storage from one file to the next.
//
// A thread that waits sleeps until it is woken, once, by the thread that made
// its wait pointless: a worker with nothing to take by the walk or by another
// worker that left enough behind, the walk with a full ring by the output once
// an eighth of the ring is free. Workers are woken one at a time, and only as
// many as the files waiting keep busy, so that a walk slower than the workers
// keeps a few of them going rather than waking all of them for every file.
// With StartWorkers, a worker's thread is started only when the first such
// wake finds it not yet running, so that a run needing few workers starts few.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "file_walk.h"
#include "fold_file.h"

struct alignas(64) FileSlot {
    // Set by the walk.
    NativeString path;
    ItemOrigin origin = ItemOrigin::Found;
    bool problemPassesOver = false; // beside `origin`, in the room before `problem`
    const char* problem = nullptr;
    // Set by the worker.
    FileResult result;
};

// The most slots one worker takes at a time unless it asks for more.
inline constexpr std::size_t kMostTakenAtOnce = 32;

class WorkRing {
public:
    struct Range {
        std::size_t first = 0;
        std::size_t count = 0;
    };
    // `emit` gets each processed slot, in walk order, never on two threads at
    // once. `interrupted` is asked whenever a thread would wait, and by
    // Stopped; once it says true, the ring stops.
    WorkRing(std::size_t capacity, unsigned workers, std::function<void(FileSlot&)> emit,
             std::function<bool()> interrupted = [] { return false; });

    // Before any other call: no worker runs until the ring calls `start`
    // with its number (each once, the lowest not yet started), from the
    // walk's or a worker's thread, when it is first needed. Without it every worker is taken to
    // be running from the start.
    void StartWorkers(std::function<void(unsigned worker)> start);

    // The walk's side. Fill gives the next free slot, waiting while all are
    // in use; null once the ring has stopped. Publish hands the filled slots
    // to the workers; Close publishes the rest and ends the list.
    FileSlot* Fill();
    void Publish();
    void Close();
    // True while many published slots wait for a worker.
    bool Ahead() const;
    // The slots filled so far, and whether the list has ended.
    std::size_t Found() const { return found_.load(std::memory_order_relaxed); }
    bool Closed() const { return closedFlag_.load(std::memory_order_relaxed); }

    // The workers' side; `worker` is the caller's number, below `workers`,
    // one thread for each. Take waits for slots and gives a range of them;
    // false once the list has ended and every slot is taken, or the ring has
    // stopped. Complete says that the first `processed` slots of the range
    // are done and the rest were left untouched (the ring stopped meanwhile);
    // it may emit.
    bool Take(unsigned worker, Range* range, std::size_t most = kMostTakenAtOnce);
    FileSlot& Slot(std::size_t index) { return slots_[index % slots_.size()]; }
    void Complete(Range range, std::size_t processed);

    // Takes no more work: Fill gives null and Take false. Slots already taken
    // are completed and emitted as usual. Stopped also stops the ring once
    // `interrupted` says so.
    void Stop();
    bool Stopped();

    // How often a sleeping worker was woken, or one was started, so far.
    std::size_t WorkerWakes() const { return wakes_.load(std::memory_order_relaxed); }

private:
    enum State : std::uint8_t { kPending, kDone, kLeft };
    static constexpr unsigned kNobody = ~0u;

    // A worker's own wake-up, so that waking one wakes no other.
    struct alignas(64) Sleeper {
        std::condition_variable condition;
        bool woken = false;
    };

    std::vector<FileSlot> slots_;
    const unsigned workers_;
    const std::function<void(FileSlot&)> emit_;
    const std::function<bool()> interrupted_;
    std::function<void(unsigned)> start_;

    // Under the lock.
    alignas(64) std::mutex mutex_;
    std::vector<Sleeper> sleepers_;
    std::vector<unsigned> asleep_; // the sleeping workers, the last to sleep at the back
    unsigned started_;             // the workers running (asleep or not)
    std::condition_variable spaceCondition_;
    std::vector<State> states_;
    std::size_t head_ = 0;   // the first slot not yet emitted
    std::size_t taken_ = 0;  // the first slot not yet taken
    std::size_t filled_ = 0; // the first slot not yet published
    bool walkWaiting_ = false;
    std::size_t walkResumeAt_ = 0; // the head at which a waiting walk goes on
    bool closed_ = false;
    bool emitting_ = false;
    std::atomic<std::size_t> takenCount_{0}; // taken_, for Ahead
    std::atomic<std::size_t> wakes_{0};

    // Read without the lock: what the walk writes, and the stop (written
    // under it), each on a cache line of its own.
    alignas(64) std::atomic<std::size_t> found_{0};
    std::atomic<bool> closedFlag_{false};
    alignas(64) std::atomic<bool> stopped_{false};

    // The walk's own.
    alignas(64) std::size_t next_ = 0;  // the next slot to fill
    std::size_t limit_ = 0; // Fill waits on reaching it

    // Under the lock. WakeOne marks the worker that is to go on (the last to
    // sleep, or else the next not yet started) for Notify after the lock.
    struct Wake {
        unsigned worker = kNobody;
        bool start = false;
    };
    Wake WakeOne();
    void Notify(Wake wake);
    void WakeEveryone();
    unsigned Awake() const { return started_ - static_cast<unsigned>(asleep_.size()); }
    void StopLocked();
    // Emits what is ready; true if the waiting walk is to go on.
    bool EmitReady(std::unique_lock<std::mutex>& lock);
};
