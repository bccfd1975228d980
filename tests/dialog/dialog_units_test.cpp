// MulDiv as the platform rounds it: to the nearest, halves away from zero.
#include "dialog_units.h"

#include <gtest/gtest.h>

namespace {

TEST(MulDiv, RoundsHalvesAwayFromZero) {
    struct Case {
        int number, numerator, denominator, result;
    };
    const Case cases[] = {
        {174, 7, 4, 305},   // 304.5
        {-174, 7, 4, -305}, // -304.5
        {174, -7, 4, -305},
        {174, 7, -4, -305},
        {185, 17, 8, 393},  // 393.125
        {5, 1, 2, 3},       // 2.5: up, not to even
        {7, 1, 4, 2},       // 1.75
        {5, 1, 4, 1},       // 1.25
        {9, 96, 72, 12},    // 9 points at 96 dots per inch
        {0x7FFFFFFF, 2, 2, 0x7FFFFFFF}, // no overflow in between
        {1, 1, 0, -1},      // no denominator
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

} // namespace
