// The ring between the walk and the output: results come out in walk order
// whatever order the ranges finish in, a small ring carries any number of
// files, and a stop emits what was done and nothing that was left.
#include "work_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    WorkRing ring(8, 3, [&](FileSlot& slot) { emitted.push_back(slot.result.line); });
    for (int i = 0; i < 6; ++i) FillOne(ring, i);
    ring.Publish();
    WorkRing::Range first, second, third;
    ASSERT_TRUE(ring.Take(&first));
    ASSERT_TRUE(ring.Take(&second));
    ASSERT_TRUE(ring.Take(&third));
    EXPECT_EQ(first.first, 0u);
    EXPECT_EQ(second.first, first.count);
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
            while (ring.Take(&range)) {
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
    ASSERT_TRUE(ring.Take(&first));
    ASSERT_TRUE(ring.Take(&second));
    ASSERT_GE(first.count, 2u);

    interrupted = true;
    EXPECT_TRUE(ring.Stopped());
    WorkRing::Range none;
    EXPECT_FALSE(ring.Take(&none));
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
    ASSERT_TRUE(ring.Take(&range)); // one worker takes all it may
    EXPECT_FALSE(ring.Ahead());
}

} // namespace
