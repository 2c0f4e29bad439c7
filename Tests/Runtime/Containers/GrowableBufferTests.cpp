/*
 * Appends past a buffer's capacity to check stepwise growth and 64-byte alignment, then checks
 * that a copy has its own memory but the same settings and bytes.
 */
#include "Runtime/Containers/GrowableBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(GrowableBuffer, GrowsInStepsAndCopiesWithItsSettings)
{
    GrowableBuffer buffer(kMemTempAlloc, 10, 16);
    buffer.Append("0123456789", 10);
    EXPECT_EQ(buffer.GetCapacity(), 10u);
    // 27 bytes are needed and 10 are available. The missing 17 round up to two steps of 16, giving
    // 10 + 32 = 42.
    buffer.Append("abcdefghijklmnopq", 17);
    EXPECT_EQ(buffer.GetCapacity(), 42u) << "two whole steps";
    EXPECT_EQ(buffer.GetUsedSize(), 27u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetData()) % 64, 0u);

    GrowableBuffer copy(buffer);
    EXPECT_EQ(copy.GetMemoryLabel(), kMemTempAlloc);
    EXPECT_EQ(copy.GetCapacity(), 42u);
    EXPECT_EQ(copy.GetGrowthStep(), 16u);
    EXPECT_EQ(copy.GetUsedSize(), 27u);
    EXPECT_NE(copy.GetData(), buffer.GetData());
    EXPECT_EQ(std::memcmp(copy.GetData(), "0123456789abcdefghijklmnopq", 27), 0);
}
