// The RPC scratch storage: aligned bumps within a block, a fresh block when
// the rest is too small or the request too large, purges that keep the last.
#include "Runtime/Network/ForwardLinearAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(ForwardLinearAllocator, BumpsAlignedWithinABlockAndOpensAnotherWhenFull)
{
    ForwardLinearAllocator scratch(1024, kMemTempAlloc);
    char* first = static_cast<char*>(scratch.Allocate(3, 1));
    char* aligned = static_cast<char*>(scratch.Allocate(8, 8));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 8, 0u);
    EXPECT_GE(aligned, first + 3);
    EXPECT_LT(aligned, first + 3 + 8);
    EXPECT_EQ(scratch.GetBlockCount(), 1u);

    // What no longer fits the first block goes to a second; a request beyond
    // the block size gets a block of its own size.
    scratch.Allocate(1010, 1);
    EXPECT_EQ(scratch.GetBlockCount(), 2u);
    char* large = static_cast<char*>(scratch.Allocate(5000, 16));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % 16, 0u);
    large[4999] = 1;
    EXPECT_EQ(scratch.GetBlockCount(), 3u);

    scratch.Purge(true);
    EXPECT_EQ(scratch.GetBlockCount(), 1u);
    EXPECT_EQ(scratch.Allocate(16, 16), large);
    scratch.Purge();
    EXPECT_EQ(scratch.GetBlockCount(), 0u);
}
