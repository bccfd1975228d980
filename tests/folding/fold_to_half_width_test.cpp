// The fold, unit by unit: every full-width form, the space, and what it leaves.
#include "fold_to_half_width.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks FoldToHalfWidth, which folds a zero-terminated buffer of UTF-16 units in place and
// returns whether a unit changed. Named cases run through one table test that also watches the NUL
// and a guard unit behind it. Two sweeps then pass single units: U+FF01..U+FF5D must land on
// ASCII, and the other nonzero units except U+3000 must come back as they were.
struct FoldCase {
    const char* what;
    std::u16string text;  // without the terminating NUL
    std::size_t limit;    // units that may be examined
    std::u16string folded;
    bool changed;
};

// Most limits are the text length plus one, so they take in the NUL. The larger ones, 10 and 100,
// reach past the buffer and rely on the fold stopping at the NUL.
const std::vector<FoldCase> kCases = {
    {"empty text", u"", 10, u"", false},
    {"pure ASCII", u"Hello, World 123", 100, u"Hello, World 123", false},
    {"first in range U+FF01", u"\uFF01", 2, u"!", true},
    {"last in range U+FF5D", u"\uFF5D", 2, u"}", true},
    {"just below the range U+FF00", u"\uFF00", 2, u"\uFF00", false},
    {"just above the range U+FF5E tilde", u"\uFF5E\uFF5E", 3, u"\uFF5E\uFF5E", false},
    {"U+FF5F and U+FF60", u"\uFF5F\uFF60", 3, u"\uFF5F\uFF60", false},
    {"digits and letters", u"\uFF10\uFF19\uFF21\uFF3A\uFF41\uFF5A", 7, u"09AZaz", true},
    {"ideographic space", u"\u3000", 2, u" ", true},
    {"neighbours of U+3000", u"\u2FFF\u3001", 3, u"\u2FFF\u3001", false},
    {"ABC space 123", u"\uFF21\uFF22\uFF23\u3000\uFF11\uFF12\uFF13", 8, u"ABC 123", true},
    {"half-width katakana pass", u"\uFF61\uFF76\uFF9F", 4, u"\uFF61\uFF76\uFF9F", false},
    {"full-width signs U+FFE0..U+FFE6 pass",
     u"\uFFE0\uFFE1\uFFE2\uFFE3\uFFE4\uFFE5\uFFE6", 8,
     u"\uFFE0\uFFE1\uFFE2\uFFE3\uFFE4\uFFE5\uFFE6", false},
    {"katakana then space and C D", u"\u30C6\u30B9\u30C8\u3000\uFF23\uFF24", 7,
     u"\u30C6\u30B9\u30C8 CD", true},
    {"surrogate pair passes", u"\U0001F3B5\uFF21", 4, u"\U0001F3B5A", true},
    {"limit reached before the NUL", u"\uFF21\uFF22\uFF23\uFF24", 2, u"AB\uFF23\uFF24", true},
    {"limit of zero", u"\uFF21", 0, u"\uFF21", false},
};

TEST(FoldToHalfWidth, Table) {
    for (const FoldCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // The buffer has a guard unit past the NUL that must never change.
        std::vector<WCHAR> buffer(c.text.begin(), c.text.end());
        buffer.push_back(0);
        // U+FF21 is itself foldable, so a fold that ran past the NUL would turn it into 'A'.
        buffer.push_back(0xFF21);
        const bool changed = FoldToHalfWidth(buffer.data(), c.limit);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(std::u16string(buffer.data(), c.text.size()), c.folded);
        EXPECT_EQ(buffer[c.text.size()], 0);
        EXPECT_EQ(buffer[c.text.size() + 1], 0xFF21);
    }
}

TEST(FoldToHalfWidth, WholeRangeMapsToAscii) {
    for (unsigned u = 0xFF01; u <= 0xFF5D; ++u) {
        WCHAR text[2] = {static_cast<WCHAR>(u), 0};
        ASSERT_TRUE(FoldToHalfWidth(text, 2));
        // U+FF01 - 0xFEE0 is 0x21 '!', and U+FF5D gives 0x7D '}'.
        EXPECT_EQ(text[0], u - 0xFEE0);
    }
}

TEST(FoldToHalfWidth, NothingOutsideTheRuleChanges) {
    // Zero is left out because it is the terminator. The counter is wider than 16 bits, so it can
    // pass 0xFFFF and end the loop.
    for (unsigned u = 1; u <= 0xFFFF; ++u) {
        if ((u >= 0xFF01 && u <= 0xFF5D) || u == 0x3000) continue;
        WCHAR text[2] = {static_cast<WCHAR>(u), 0};
        ASSERT_FALSE(FoldToHalfWidth(text, 2)) << std::hex << u;
        ASSERT_EQ(text[0], u);
    }
}

} // namespace
