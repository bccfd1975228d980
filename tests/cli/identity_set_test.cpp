// The set of identities against std::set: every Insert's answer, over
// patterns that fill blocks, leave identities alone, turn singles into blocks
// while the tables grow, and use the identities at the ends of the range.
#include "identity_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Identities = std::vector<FileIdentity>;
// The largest 64-bit number, with all bits set; used both as an identity and as a device.
constexpr std::uint64_t kAll = ~std::uint64_t{0};

// Lists first, first + step and so on. Callers at the top of the range pick first so that the last
// one is exactly kAll: Run(kAll - 129, 130) ends there without wrapping to 0.
Identities Run(std::uint64_t first, std::uint64_t count, std::uint64_t step = 1,
               std::uint64_t device = 1) {
    Identities run;
    for (std::uint64_t i = 0; i < count; ++i) run.push_back({device, first + i * step});
    return run;
}

// Keeps the order of the parts and any duplicates, since both decide which answers the set has to
// give.
Identities Join(std::initializer_list<Identities> parts) {
    Identities joined;
    for (const Identities& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// A fixed seed gives the same numbers on each run, so a failing insert can be found again by its
// index.
Identities Random(std::size_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    Identities identities;
    for (std::size_t i = 0; i < count; ++i) identities.push_back({1, random()});
    return identities;
}

// Each identity followed at once by itself, then the whole list again backwards.
Identities EachTwiceThenAgain(Identities identities) {
    // For {a, b} this gives a, a, b, b, b, a: with distinct input, the first of each is new and
    // the other two are seen.
    Identities out;
    for (const FileIdentity& identity : identities) out.insert(out.end(), 2, identity);
    out.insert(out.end(), identities.rbegin(), identities.rend());
    return out;
}

// Singles first; then a neighbour of each (turning it into a block, which
// moves the singles after it) in a shuffled order.
Identities AloneThenNeighbours(std::size_t count, std::uint64_t seed) {
    Identities alone = Random(count, seed);
    Identities neighbours;
    // Flipping the lowest bit gives the other half of an even and odd pair, 6 for 7 and 7 for 6,
    // so a neighbour never falls across a block boundary.
    for (const FileIdentity& identity : alone) neighbours.push_back({1, identity.file ^ 1});
    std::shuffle(neighbours.begin(), neighbours.end(), std::mt19937_64(seed + 1));
    // Half of the identities get no neighbour and stay single among the new blocks.
    neighbours.resize(count / 2);
    return Join({alone, neighbours});
}

// An NTFS file index: the record number below, a sequence number in the top 16 bits.
Identities FileIndexes(std::uint64_t records, std::uint64_t sequences, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    Identities identities;
    // With one sequence number, random() % 1 is 0 and the top bits are always 1, so the indexes
    // are dense: record 40 becomes 2^48 + 40. With four, adjacent records scatter over four
    // distant ranges.
    for (std::uint64_t record = 40; record < 40 + records; ++record)
        identities.push_back({7, (1 + random() % sequences) << 48 | record});
    return identities;
}

// Puts the same file number on each device in turn, so a set that ignored the device would answer
// "seen" too early.
Identities OnDevices(const Identities& identities, std::initializer_list<std::uint64_t> devices) {
    Identities out;
    for (const FileIdentity& identity : identities)
        for (const std::uint64_t device : devices) out.push_back({device, identity.file});
    return out;
}

struct Case {
    std::string name;
    Identities inserts;
};

std::vector<Case> Cases() {
    Identities reversed = Run(1000, 5000);
    std::reverse(reversed.begin(), reversed.end());
    Identities shuffled = Run(1 << 20, 20000);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937_64(3));
    // Numbers on both sides of multiples of 64, at the bottom, middle and top of the range: 63 and
    // 64, 2^63 - 1 and 2^63, kAll - 64 and kAll - 63.
    const Identities ends = {{1, 0},          {1, 1},        {1, 63},        {1, 64},
                             {1, kAll},       {1, kAll - 1}, {1, kAll - 63}, {1, kAll - 64},
                             {1, 1ULL << 63}, {1, (1ULL << 63) - 1},         {1, (1ULL << 63) + 64}};
    // Among the strides, a step of 64 puts each identity in a block of its own at the same
    // position, 63 and 65 shift that position by one each time, and 2 fills every other place.
    return {
        {"dense from zero", EachTwiceThenAgain(Run(0, 20000))},
        {"dense, in folders of 100 with a gap for the folder", [] {
             Identities folders;
             // Folders start 101 apart but hold 100 files, so one number stays unused between
             // them: 5,000,100 after the first.
             for (std::uint64_t folder = 0; folder < 300; ++folder)
                 folders = Join({folders, Run(5'000'000 + folder * 101, 100)});
             return EachTwiceThenAgain(folders);
         }()},
        {"a run across a block boundary", EachTwiceThenAgain(Run(60, 10))},
        {"one identity each side of a boundary", EachTwiceThenAgain({{1, 127}, {1, 128}})},
        {"descending", EachTwiceThenAgain(reversed)},
        {"dense, shuffled", EachTwiceThenAgain(shuffled)},
        {"strides", EachTwiceThenAgain(Join({Run(3, 3000, 64), Run(1 << 30, 3000, 63),
                                             Run(1ULL << 40, 3000, 2), Run(1ULL << 50, 3000, 1000),
                                             Run(1 << 24, 3000, 65)}))},
        {"random 64-bit", EachTwiceThenAgain(Random(30000, 1))},
        {"alone, then neighbours", EachTwiceThenAgain(AloneThenNeighbours(30000, 2))},
        {"the ends of the range, alone", EachTwiceThenAgain(ends)},
        {"the ends of the range, with neighbours after",
         EachTwiceThenAgain(Join({ends, Run(0, 130), Run(kAll - 129, 130),
                                  Run((1ULL << 63) - 65, 130)}))},
        {"the last identity before and after its neighbours",
         Join({{{1, kAll}}, Run(kAll - 63, 64), {{2, kAll - 5}, {2, kAll}, {2, kAll - 5}}})},
        {"several devices, the same identities",
         EachTwiceThenAgain(OnDevices(Join({Run(0, 200), Random(2000, 4), ends}),
                                      {0, 1, 2, kAll, 1ULL << 63}))},
        {"file indexes, one sequence number", EachTwiceThenAgain(FileIndexes(5000, 1, 5))},
        {"file indexes, mixed sequence numbers", EachTwiceThenAgain(FileIndexes(5000, 4, 6))},
    };
}

TEST(IdentitySetTest, AnswersAsASetWould) {
    for (const Case& test : Cases()) {
        SCOPED_TRACE(test.name);
        IdentitySet set;
        std::set<std::pair<std::uint64_t, std::uint64_t>> reference;
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < test.inserts.size(); ++i) {
            const FileIdentity& identity = test.inserts[i];
            // The reference's insert gives true in .second only for a pair it did not hold yet,
            // the same answer Insert has to give.
            const bool expected = reference.insert({identity.device, identity.file}).second;
            // Insert stands first in the condition so that it runs for each identity. A mismatch
            // is always counted, but only the first five are described, which keeps a badly broken
            // set from flooding the output.
            if (set.Insert(identity) != expected && ++wrong <= 5)
                ADD_FAILURE() << "insert " << i << " of device " << identity.device
                              << ", identity " << identity.file << ": expected "
                              << (expected ? "new" : "seen");
        }
        EXPECT_EQ(wrong, 0u);
    }
}

} // namespace
