#include "Runtime/Allocator/BatchAllocator.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace
{
struct alignas(8) Header
{
    char bytes[128];
    float* weights;
    int* indices;
};
static_assert(sizeof(Header) == 144);
} // namespace

TEST(BatchAllocator, PiecesAreLaidOutByAlignmentAndFilled)
{
    MemoryManager::StaticInitialize();
    const size_t n = 5;
    Header* header = nullptr;
    BatchAllocator batch;
    ASSERT_TRUE(batch.AllocateInternal(reinterpret_cast<void**>(&header), -1, sizeof(Header), 1, 8));
    // Fields inside the header are named by their offset with parent 0.
    ASSERT_TRUE(batch.AllocateInternal(reinterpret_cast<void**>(offsetof(Header, weights)), 0, 48, n, 16));
    ASSERT_TRUE(batch.AllocateInternal(reinterpret_cast<void**>(offsetof(Header, indices)), 0, sizeof(int), 3, 4));
    EXPECT_EQ(batch.GetOffset(1), 144u);
    EXPECT_EQ(batch.GetMaxAlignment(), 16u);
    EXPECT_EQ(batch.GetTotalSize(), 144u + 48 * n + 12);

    void* block = batch.Commit(kMemGeometry);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block, header);
    EXPECT_EQ(reinterpret_cast<char*>(header->weights), static_cast<char*>(block) + 144);
    EXPECT_EQ(reinterpret_cast<char*>(header->indices), static_cast<char*>(block) + 144 + 48 * n);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(header->weights) % 16, 0u);
    header->indices[2] = 7;
    VORLA_FREE(kMemGeometry, block);
}

TEST(BatchAllocator, AlignmentStartsAtFourAndBatchHoldsSixtyFour)
{
    BatchAllocator batch;
    EXPECT_EQ(batch.GetMaxAlignment(), 4u);
    void* slots[65];
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(batch.AllocateInternal(&slots[i], -1, 1, 1, 1));
    EXPECT_FALSE(batch.AllocateInternal(&slots[64], -1, 1, 1, 1));
    EXPECT_EQ(batch.GetMaxAlignment(), 4u);
    EXPECT_EQ(batch.GetTotalSize(), 64u);
}
