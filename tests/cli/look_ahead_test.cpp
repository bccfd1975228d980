// When the walk looks files up ahead of the workers: through a first stretch,
// then one file in 64 on a warm cache, and every file again for a while after
// a slow look-up.
#include "look_ahead.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using std::chrono::microseconds;

// How many of the next `files` files the walk looks up, each look-up taking `time`.
unsigned LookedUp(LookAhead& ahead, unsigned files, microseconds time) {
    unsigned looked = 0;
    for (unsigned i = 0; i < files; ++i) {
        if (!ahead.Wanted()) continue;
        ++looked;
        ahead.Took(time);
    }
    return looked;
}

TEST(LookAheadTest, SamplesAWarmCacheAndFollowsACold) {
    LookAhead ahead;
    const microseconds fast(1), slow(LookAhead::kSlow);
    struct Step {
        unsigned files;
        microseconds time;
        unsigned looked;
    };
    const Step steps[] = {
        {LookAhead::kKeepAfterSlow, fast, LookAhead::kKeepAfterSlow}, // the first stretch
        {64 * 10, fast, 10},                                          // warm: one in 64
        {64, slow, 1},                                                // the sample is slow...
        {LookAhead::kKeepAfterSlow, fast, LookAhead::kKeepAfterSlow}, // ...so every file for a while
        {64 * 4, fast, 4},                                            // then samples again
        // A cold disk: noticed at the next sample, then every file.
        {1000, slow, 1000 - (LookAhead::kSampleEvery - 1)},
    };
    for (const Step& step : steps)
        EXPECT_EQ(LookedUp(ahead, step.files, step.time), step.looked)
            << step.files << " files at " << step.time.count() << " us";
}

} // namespace
