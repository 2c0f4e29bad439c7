/*
 * Tests a builder that collects text in blocks and joins it into one string at the end. Appends go
 * in piece by piece, while size reports the running total and ToString produces the result under
 * the builder's memory label.
 */
#include "Runtime/Core/StringBuilder.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(StringBuilder, JoinsTextAcrossBlocks)
{
    // Blocks of 8 make the pieces cross boundaries; one is even longer than a block.
    core::StringBuilder builder(kMemTempAlloc, 8);
    std::string expected;
    const char* pieces[] = {"abc", "", "defgh", "a piece longer than one block", "!", "0123456"};
    for (const char* p : pieces)
    {
        builder.append(p);
        expected += p;
        EXPECT_EQ(builder.size(), expected.size());
    }
    builder.append("xyz-tail", 3);
    expected += "xyz";
    core::string result = builder.ToString();
    EXPECT_EQ(std::string(result.c_str()), expected);
    EXPECT_EQ(result.size(), expected.size());
    EXPECT_EQ(result.get_memory_label(), kMemTempAlloc);
}

TEST(StringBuilder, NumbersAsDecimalText)
{
    core::StringBuilder builder(kMemTempAlloc, 512);
    // INT_MIN has no positive counterpart in int, so simple negation would overflow, and
    // 4294967295u must not be printed as -1.
    builder.append(-42).append(" ").append(INT_MIN).append(" ").append(4294967295u).append(" ").append(0);
    EXPECT_EQ(builder.ToString(), "-42 -2147483648 4294967295 0");

    core::StringBuilder empty(kMemTempAlloc, 16);
    EXPECT_EQ(empty.ToString(), "");
    EXPECT_EQ(empty.size(), 0u);
}
