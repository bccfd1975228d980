// The ring between the walk and the output: results come out in walk order
// whatever order the ranges finish in, a small ring carries any number of
// files, and a stop emits what was done and nothing that was left.
#include "work_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace {

void FillOne(WorkRing& ring, int number) {
    FileSlot* slot = ring.Fill();
    ASSERT_NE(slot, nullptr);
    slot->path = std::to_string(number);
}

void Finish(WorkRing& ring, WorkRing::Range range) {
    for (std::size_t i = 0; i < range.count; ++i) {
        FileSlot& slot = ring.Slot(range.first + i);
        slot.result.line = slot.path;
    }
    ring.Complete(range, range.count);
}

TEST(WorkRingTest, HoldsBackUntilTheRangesBeforeAreDone) {
    std::vector<std::string> emitted;
    WorkRing ring(64, 3, [&](FileSlot& slot) { emitted.push_back(slot.result.line); });
    for (int i = 0; i < 40; ++i) FillOne(ring, i);
    ring.Publish();
    WorkRing::Range first, second, third;
    ASSERT_TRUE(ring.Take(0, &first));
    ASSERT_TRUE(ring.Take(1, &second));
    ASSERT_TRUE(ring.Take(2, &third));
    EXPECT_EQ(first.first, 0u);
    EXPECT_EQ(second.first, first.count);
    EXPECT_EQ(third.first, first.count + second.count);
    EXPECT_GT(third.count, 0u);
    Finish(ring, third);
    Finish(ring, second);
    EXPECT_TRUE(emitted.empty());
    Finish(ring, first);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < first.count + second.count + third.count; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(emitted, expected);
}

TEST(WorkRingTest, ASmallRingCarriesManyFilesInOrderOverManyThreads) {
    constexpr int kFiles = 20000;
    constexpr unsigned kWorkers = 8;
    std::vector<std::string> emitted;
    WorkRing ring(64, kWorkers, [&](FileSlot& slot) { emitted.push_back(slot.result.line); });
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < kWorkers; ++w)
        workers.emplace_back([&ring, w] {
            std::mt19937 random(w);
            WorkRing::Range range;
            while (ring.Take(w, &range)) {
                if (random() % 4 == 0) std::this_thread::yield();
                Finish(ring, range);
            }
        });
    for (int i = 0; i < kFiles; ++i) {
        FillOne(ring, i);
        if (i % 7 == 0) ring.Publish();
    }
    ring.Close();
    for (auto& worker : workers) worker.join();

    ASSERT_EQ(emitted.size(), std::size_t(kFiles));
    for (int i = 0; i < kFiles; ++i) ASSERT_EQ(emitted[i], std::to_string(i));
    EXPECT_EQ(ring.Found(), std::size_t(kFiles));
    EXPECT_TRUE(ring.Closed());
}

TEST(WorkRingTest, AStopEmitsWhatWasDoneAndNothingLeft) {
    std::vector<std::string> emitted;
    bool interrupted = false;
    WorkRing ring(
        16, 2, [&](FileSlot& slot) { emitted.push_back(slot.result.line); },
        [&] { return interrupted; });
    for (int i = 0; i < 12; ++i) FillOne(ring, i);
    ring.Publish();
    WorkRing::Range first, second;
    ASSERT_TRUE(ring.Take(0, &first));
    ASSERT_TRUE(ring.Take(1, &second));
    ASSERT_GE(first.count, 2u);

    interrupted = true;
    EXPECT_TRUE(ring.Stopped());
    WorkRing::Range none;
    EXPECT_FALSE(ring.Take(0, &none));
    EXPECT_EQ(ring.Fill(), nullptr);

    // The second range was done in full; of the first only its first file.
    Finish(ring, second);
    ring.Slot(first.first).result.line = ring.Slot(first.first).path;
    ring.Complete(first, 1);
    std::vector<std::string> expected{"0"};
    for (std::size_t i = 0; i < second.count; ++i)
        expected.push_back(std::to_string(second.first + i));
    EXPECT_EQ(emitted, expected);
}

TEST(WorkRingTest, TheWalkIsAheadOnlyWhileManyFilesWait) {
    WorkRing ring(16, 1, [](FileSlot&) {});
    EXPECT_FALSE(ring.Ahead());
    for (int i = 0; i < 8; ++i) FillOne(ring, i);
    ring.Publish();
    EXPECT_TRUE(ring.Ahead());
    WorkRing::Range range;
    ASSERT_TRUE(ring.Take(0, &range)); // one worker takes all it may
    EXPECT_FALSE(ring.Ahead());
}

// Many more workers than slots a hand-off gives, hand-offs of every size, and
// workers that stop and go at random: each file is processed by one worker,
// once, and comes out once, in order.
TEST(WorkRingTest, ManyWorkersProcessEachFileOnceAndInOrder) {
    constexpr int kFiles = 30000;
    constexpr unsigned kWorkers = 32;
    std::vector<std::string> emitted;
    std::vector<std::atomic<int>> processed(kFiles);
    WorkRing ring(128, kWorkers, [&](FileSlot& slot) { emitted.push_back(slot.result.line); });
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            std::mt19937 random(w);
            WorkRing::Range range;
            while (ring.Take(w, &range)) {
                for (std::size_t i = 0; i < range.count; ++i) {
                    FileSlot& slot = ring.Slot(range.first + i);
                    processed[std::stoi(slot.path)].fetch_add(1);
                    slot.result.line = slot.path;
                    if (random() % 16 == 0) std::this_thread::yield();
                }
                ring.Complete(range, range.count);
            }
        });
    std::mt19937 random(99);
    for (int i = 0; i < kFiles;) {
        const int handOff = 1 + static_cast<int>(random() % 40);
        for (int j = 0; j < handOff && i < kFiles; ++j) FillOne(ring, i++);
        ring.Publish();
        if (random() % 8 == 0) std::this_thread::yield();
    }
    ring.Close();
    for (auto& worker : workers) worker.join();

    ASSERT_EQ(emitted.size(), std::size_t(kFiles));
    for (int i = 0; i < kFiles; ++i) {
        ASSERT_EQ(emitted[i], std::to_string(i));
        ASSERT_EQ(processed[i].load(), 1) << "file " << i;
    }
}

// A walk that hands on one file at a time and waits for it to come out, as a
// walk slower than its workers does: one worker is woken for each hand-off,
// not all of them, and each once more at the end.
TEST(WorkRingTest, AHandOffWakesOneSleepingWorker) {
    constexpr int kFiles = 300;
    constexpr unsigned kWorkers = 16;
    std::mutex mutex;
    std::condition_variable out;
    int emitted = 0;
    WorkRing ring(64, kWorkers, [&](FileSlot&) {
        std::lock_guard<std::mutex> lock(mutex);
        ++emitted;
        out.notify_one();
    });
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < kWorkers; ++w)
        workers.emplace_back([&ring, w] {
            WorkRing::Range range;
            while (ring.Take(w, &range)) Finish(ring, range);
        });
    for (int i = 0; i < kFiles; ++i) {
        FillOne(ring, i);
        ring.Publish();
        std::unique_lock<std::mutex> lock(mutex);
        out.wait(lock, [&] { return emitted == i + 1; });
    }
    ring.Close();
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(emitted, kFiles);
    EXPECT_LE(ring.WorkerWakes(), std::size_t(kFiles) + kWorkers);
}

// A stop wakes every worker that sleeps for lack of files, and a walk that
// waits for room in a full ring; what was taken still comes out.
TEST(WorkRingTest, AStopWakesEveryoneWhoWaits) {
    constexpr unsigned kWorkers = 8;
    // Each thread asks `interrupted` just before it waits, under the ring's
    // lock, so once all have asked, a stop finds them waiting.
    std::mutex mutex;
    std::condition_variable asked;
    unsigned waiting = 0;
    int emitted = 0;
    WorkRing ring(
        8, kWorkers, [&](FileSlot&) { ++emitted; },
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            ++waiting;
            asked.notify_one();
            return false;
        });
    for (int i = 0; i < 8; ++i) FillOne(ring, i);
    ring.Publish();
    WorkRing::Range held; // the whole ring, so the walk must wait for room
    ASSERT_TRUE(ring.Take(0, &held));
    ASSERT_EQ(held.count, 8u);

    std::thread walk([&] { EXPECT_EQ(ring.Fill(), nullptr); });
    std::vector<std::thread> workers;
    for (unsigned w = 1; w < kWorkers; ++w)
        workers.emplace_back([&ring, w] {
            WorkRing::Range range;
            EXPECT_FALSE(ring.Take(w, &range));
        });
    {
        std::unique_lock<std::mutex> lock(mutex);
        asked.wait(lock, [&] { return waiting >= kWorkers; });
    }
    ring.Stop();
    walk.join();
    for (auto& worker : workers) worker.join();
    Finish(ring, held);
    EXPECT_EQ(emitted, 8);
}

// Workers started as the ring needs them: a walk that hands on one file at a
// time keeps one busy and starts no other; a backlog starts more.
TEST(WorkRingTest, StartsOnlyTheWorkersItNeeds) {
    constexpr unsigned kWorkers = 16;
    std::mutex mutex;
    std::condition_variable out;
    std::vector<std::string> emitted;
    WorkRing ring(256, kWorkers, [&](FileSlot& slot) {
        std::lock_guard<std::mutex> lock(mutex);
        emitted.push_back(slot.result.line);
        out.notify_one();
    });
    std::mutex startMutex;
    std::vector<unsigned> started;
    std::deque<std::thread> threads;
    ring.StartWorkers([&](unsigned w) {
        std::lock_guard<std::mutex> lock(startMutex);
        started.push_back(w);
        threads.emplace_back([&ring, w] {
            WorkRing::Range range;
            while (ring.Take(w, &range)) Finish(ring, range);
        });
    });
    const auto startedCount = [&] {
        std::lock_guard<std::mutex> lock(startMutex);
        return started.size();
    };

    int files = 0;
    for (; files < 100; ++files) {
        FillOne(ring, files);
        ring.Publish();
        std::unique_lock<std::mutex> lock(mutex);
        out.wait(lock, [&] { return emitted.size() == std::size_t(files + 1); });
    }
    EXPECT_EQ(startedCount(), 1u);

    // Far more than one worker's share at once.
    for (; files < 300; ++files) FillOne(ring, files);
    ring.Publish();
    ring.Close();
    for (std::size_t i = 0;; ++i) {
        std::thread* thread;
        {
            std::lock_guard<std::mutex> lock(startMutex);
            if (i == threads.size()) break;
            thread = &threads[i];
        }
        thread->join();
    }
    EXPECT_GT(started.size(), 1u);
    std::sort(started.begin(), started.end()); // each number once, the lowest first
    for (std::size_t i = 0; i < started.size(); ++i) EXPECT_EQ(started[i], i);
    ASSERT_EQ(emitted.size(), std::size_t(files));
    for (int i = 0; i < files; ++i) ASSERT_EQ(emitted[i], std::to_string(i));
}

// Files the walk never handed on before its end still get a worker.
TEST(WorkRingTest, TheEndStartsAWorkerForFilesNeverHandedOn) {
    std::vector<std::string> emitted;
    WorkRing ring(16, 4, [&](FileSlot& slot) { emitted.push_back(slot.result.line); });
    std::thread worker;
    ring.StartWorkers([&](unsigned w) {
        worker = std::thread([&ring, w] {
            WorkRing::Range range;
            while (ring.Take(w, &range)) Finish(ring, range);
        });
    });
    for (int i = 0; i < 3; ++i) FillOne(ring, i);
    ring.Close();
    ASSERT_TRUE(worker.joinable());
    worker.join();
    EXPECT_EQ(emitted, (std::vector<std::string>{"0", "1", "2"}));
}

} // namespace
