#include "Runtime/Math/PowerOfTwo.h"

#include <gtest/gtest.h>

#include <climits>

TEST(PowerOfTwo, OnlyPositivePowersCountAndTheExtremesAreSafe)
{
    // INT_MIN has one bit set, and value - 1 would overflow for it: it must be refused first.
    const struct
    {
        int value;
        bool power;
    } cases[] = {{1, true}, {2, true}, {64, true}, {1 << 30, true}, {0, false}, {3, false}, {96, false},
                 {INT_MAX, false}, {-1, false}, {-2, false}, {INT_MIN, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsPowerOfTwo(c.value), c.power) << c.value;
    }
}
