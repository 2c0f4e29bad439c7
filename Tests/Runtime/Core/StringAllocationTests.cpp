/*
 * Verifies when strings and containers take memory, by comparing the number of live blocks before
 * and after each step. The counts are relative to a base taken at the start of the test, since
 * other blocks may be alive already. The fixture first makes sure that the allocators count at all
 * and skips the tests otherwise. Inner scopes end the objects' lives so that the return to the
 * base can be checked.
 */
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Core/CommonString.h"
#include "Runtime/Core/ConstantString.h"
#include "Runtime/Core/String.h"

#include <gtest/gtest.h>

namespace
{
// Live blocks over every allocator of the memory manager (the tests run on one thread).
int LiveAllocations()
{
    MemoryManager& mm = GetMemoryManager();
    // The bootstrap allocator may be absent and is added separately from the indexed ones.
    int live = mm.GetBootstrapAllocator() ? mm.GetBootstrapAllocator()->GetNumberOfAllocations() : 0;
    for (int i = 0; i < mm.GetAllocatorCount(); ++i)
        live += mm.GetAllocatorAtIndex(i)->GetNumberOfAllocations();
    return live;
}

class AllocationCount : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Done before any counting, so that blocks taken by the table cannot appear as a
        // difference inside a test.
        CommonStringTable::StaticInitialize();
        int before = LiveAllocations();
        // One allocation must raise the total by exactly one. The block is freed before the
        // decision to skip, so neither outcome leaves it behind.
        void* probe = VORLA_MALLOC(kMemString, 24);
        bool counted = LiveAllocations() == before + 1;
        VORLA_FREE(kMemString, probe);
        if (!counted)
            GTEST_SKIP() << "this build's allocator keeps no counts";
    }
};
}

TEST_F(AllocationCount, StringsAllocateOnlyBeyondTheInlineBuffer)
{
    int base = LiveAllocations();
    {
        core::string fifteen("0123456789abcde");
        EXPECT_EQ(LiveAllocations(), base);
        core::string sixteen("0123456789abcdef");
        EXPECT_EQ(LiveAllocations(), base + 1);
        BaseAllocator* owner = GetMemoryManager().GetAllocatorContainingPtr(sixteen.c_str());
        ASSERT_NE(owner, nullptr);
        // Sixteen characters and the terminator need at least 17 bytes.
        EXPECT_GE(owner->GetPtrSize(sixteen.c_str()), 17u);

        sixteen.assign(sixteen.c_str() + 3, 10);
        EXPECT_EQ(LiveAllocations(), base + 1) << "a substring of itself moves without allocating";

        static const char kText[] = "an external text longer than the inline buffer";
        // The view refers to the static text and its copy is a view as well, so neither adds a
        // block.
        core::string view = core::string::create_from_external(kText, kMemString);
        core::string viewCopy(view);
        EXPECT_EQ(LiveAllocations(), base + 1);
    }
    EXPECT_EQ(LiveAllocations(), base) << "views free nothing, owned blocks are freed";
}

TEST_F(AllocationCount, ConstantStringsAndEmptyContainers)
{
    int base = LiveAllocations();
    {
        ConstantString common("m_GameObject", kMemString);
        EXPECT_EQ(LiveAllocations(), base);
        ConstantString counted("not in the block", kMemString);
        EXPECT_EQ(LiveAllocations(), base + 1);
        ConstantString copy(counted);
        ConstantString another;
        another = copy;
        EXPECT_EQ(LiveAllocations(), base + 1);
        // The original, the copy and the assigned string hold the same block, which is why the
        // total stayed at one more than the base.
        EXPECT_EQ(counted.reference_count(), 3);

        // Default-constructed containers must answer lookups without allocating storage.
        core::hash_map<int, int> map;
        EXPECT_EQ(map.find(1), map.end());
        dynamic_array<int> array;
        EXPECT_EQ(LiveAllocations(), base + 1);
    }
    EXPECT_EQ(LiveAllocations(), base);
}
