// Results that complete out of order come out in index order.
#include "ordered_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

namespace {

TEST(OrderedOutputTest, HoldsBackUntilTheNextIsDone) {
    std::vector<int> emitted;
    OrderedOutput<int> output([&](int& value) { emitted.push_back(value); });
    // Index first, then the value. Nothing can come out yet, as index 0 is still missing.
    output.Complete(2, 20);
    output.Complete(1, 10);
    EXPECT_TRUE(emitted.empty());
    // Index 0 closes the gap, so this one call releases all three values.
    output.Complete(0, 0);
    EXPECT_EQ(emitted, (std::vector<int>{0, 10, 20}));
    output.Complete(3, 30);
    EXPECT_EQ(emitted, (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(output.Emitted(), 4u);
}

TEST(OrderedOutputTest, ManyThreadsInShuffledOrder) {
    constexpr std::size_t count = 5000;
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    // A fixed seed gives the same order on every run.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));

    // The vector has no lock, so the test relies on the callback running in one thread at a time.
    std::vector<std::size_t> emitted;
    OrderedOutput<std::size_t> output([&](std::size_t& value) { emitted.push_back(value); });
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Thread 3 takes places 3, 11, 19 and so on, so every index is completed exactly once,
            // with itself as its value.
            for (std::size_t i = t; i < count; i += 8) output.Complete(order[i], order[i]);
        });
    for (auto& thread : threads) thread.join();

    ASSERT_EQ(emitted.size(), count);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(emitted[i], i);
}

} // namespace
