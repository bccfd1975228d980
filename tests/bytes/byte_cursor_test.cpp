// Every read stays inside the cursor's span; a failed one yields zero, keeps
// the position and fails every read after it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <byte_cursor.h>

namespace {

using bytes::ByteCursor;

// 0x01..0x0A; the span under test is [2, 8).
const std::uint8_t kBytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr std::size_t kBegin = 2, kEnd = 8;

TEST(ByteCursor, ReadsLittleEndianInTurnAndInPlace) {
    ByteCursor c(kBytes, kBegin, kEnd);
    EXPECT_EQ(c.U16(), 0x0403);
    EXPECT_EQ(c.U32(), 0x08070605u);
    EXPECT_EQ(c.remaining(), 0u);
    EXPECT_EQ(c.U64At(kBegin), 0u); // 8 bytes do not fit in a span of 6
    ByteCursor d(kBytes, 0, sizeof kBytes);
    EXPECT_EQ(d.U64At(1), 0x0908070605040302u);
    EXPECT_EQ(d.U8At(9), 10);
    EXPECT_EQ(d.position(), 0u);
    EXPECT_TRUE(d.ok());
}

struct FailCase {
    const char* name;
    std::function<std::uint64_t(ByteCursor&)> read; // what the failing read yields
    std::size_t position; // where the cursor stands after it
};

TEST(ByteCursor, AReadThatLeavesTheSpanFailsYieldsZeroAndKeepsThePosition) {
    const FailCase cases[] = {
        {"U64 from the start of 6 bytes", [](ByteCursor& c) { return c.U64(); }, kBegin},
        {"U32 after 4 of 6", [](ByteCursor& c) { c.U32(); return c.U32(); }, kBegin + 4},
        {"U16 at the last byte", [](ByteCursor& c) { return c.U16At(kEnd - 1); }, kBegin},
        {"U8 at the end", [](ByteCursor& c) { return c.U8At(kEnd); }, kBegin},
        {"U8 before the start", [](ByteCursor& c) { return c.U8At(kBegin - 1); }, kBegin},
        {"U16 at a huge offset", [](ByteCursor& c) { return c.U16At(SIZE_MAX); }, kBegin},
        {"skip past the end", [](ByteCursor& c) { return c.Skip(7) ? 1 : 0; }, kBegin},
        {"skip a huge length", [](ByteCursor& c) { return c.Skip(UINT64_MAX) ? 1 : 0; }, kBegin},
        {"seek past the end", [](ByteCursor& c) { return c.Seek(kEnd + 1) ? 1 : 0; }, kBegin},
        {"seek before the start", [](ByteCursor& c) { return c.Seek(kBegin - 1) ? 1 : 0; },
         kBegin},
        {"end before the position",
         [](ByteCursor& c) { c.U16(); return c.EndAt(kBegin + 1) ? 1 : 0; }, kBegin + 2},
        {"end after the end", [](ByteCursor& c) { return c.EndAt(kEnd + 1) ? 1 : 0; }, kBegin},
        {"align past the end", [](ByteCursor& c) { c.Skip(1); return c.AlignTo(16) ? 1 : 0; },
         kBegin + 1},
    };
    for (const FailCase& f : cases) {
        SCOPED_TRACE(f.name);
        ByteCursor c(kBytes, kBegin, kEnd);
        EXPECT_EQ(f.read(c), 0u);
        EXPECT_FALSE(c.ok());
        EXPECT_EQ(c.position(), f.position);
        // Failed for good: even a read that fits yields zero.
        EXPECT_EQ(c.U8At(kBegin), 0);
        EXPECT_EQ(c.U8(), 0);
        EXPECT_EQ(c.position(), f.position);
    }
}

TEST(ByteCursor, SeekEndAtAndAlignToMoveWithinTheSpan) {
    ByteCursor c(kBytes, 0, sizeof kBytes);
    EXPECT_TRUE(c.Seek(3));
    EXPECT_TRUE(c.AlignTo(4)); // alignment counts from the data's start
    EXPECT_EQ(c.position(), 4u);
    EXPECT_TRUE(c.AlignTo(4));
    EXPECT_EQ(c.position(), 4u);
    EXPECT_TRUE(c.EndAt(6));
    EXPECT_EQ(c.U16(), 0x0605);
    EXPECT_EQ(c.U8(), 0); // the new end holds
    EXPECT_FALSE(c.ok());
}

TEST(ByteCursor, ASpanThatEndsBeforeItBeginsReadsNothing) {
    ByteCursor c(kBytes, 6, 2);
    EXPECT_FALSE(c.ok());
    EXPECT_EQ(c.remaining(), 0u);
    EXPECT_EQ(c.U8(), 0);
}

} // namespace
