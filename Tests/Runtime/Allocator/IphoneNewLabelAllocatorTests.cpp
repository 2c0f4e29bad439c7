/*
 * Checks that the allocator answers only for the exact addresses it handed out and turns other
 * pointers away. The first test compares its blocks with those of four other allocators and of
 * malloc; the second passes pointers it does not hold to Deallocate and Reallocate and counts the
 * log lines. Both start the memory manager before they build the allocator.
 */
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"

#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Allocator/VorlaDefaultAllocator.h"

#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

TEST(IphoneNewLabelAllocator, ContainsOnlyItsOwnBlocks)
{
#if VORLA_SANITIZER_BUILD
    GTEST_SKIP() << "the sanitizer's heap spreads blocks over more 4 GiB regions than the page table holds";
#endif
    MemoryManager::StaticInitialize();
    IphoneNewLabelAllocator a;
    EXPECT_STREQ(a.GetName(), "IOS new_delete");
    char* mine = static_cast<char*>(a.Allocate(100, 16));
    char* small = static_cast<char*>(a.Allocate(24, 8));
    ASSERT_TRUE(mine && small);
    EXPECT_TRUE(a.Contains(mine));
    EXPECT_TRUE(a.Contains(small));
    EXPECT_GE(a.GetPtrSize(mine), 100u);

    // Pointers of every other allocator, interior pointers and plain system
    // blocks are not its own (and are never handed to the system to ask).
    VorlaDefaultAllocator def("def");
    DynamicHeapAllocator heap(1 << 20, 0, true, nullptr, "heap");
    StackAllocator stack(4096, kMemTempOverflow, "stack");
    ThreadsafeLinearAllocator linear(64 * 1024, 4, "linear");
    char* foreign[] = {
        static_cast<char*>(def.Allocate(100, 16)),
        static_cast<char*>(heap.Allocate(100, 16)),
        static_cast<char*>(heap.Allocate(400000, 16)),
        static_cast<char*>(stack.Allocate(100, 16)),
        static_cast<char*>(linear.Allocate(100, 16)),
        static_cast<char*>(std::malloc(64)),
    };
    for (char* p : foreign)
    {
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(a.Contains(p));
        // A size of 0 stands for a pointer that is not its own, so callers can tell it from a real
        // block.
        EXPECT_EQ(a.GetPtrSize(p), 0u);
    }
    // An offset of 16 keeps the 16-byte alignment, so alignment alone cannot expose this one as
    // interior; the offset of 1 breaks it.
    EXPECT_FALSE(a.Contains(mine + 16));
    EXPECT_FALSE(a.Contains(mine + 1));
    EXPECT_FALSE(a.Contains(nullptr));
    def.Deallocate(foreign[0]);
    heap.Deallocate(foreign[1]);
    heap.Deallocate(foreign[2]);
    stack.Deallocate(foreign[3]);
    linear.Deallocate(foreign[4]);
    std::free(foreign[5]);

    std::memset(mine, 0x19, 100);
    // Size and alignment grow together. Byte 99 is the last of the old contents, and `mine` must
    // not be used after this call.
    char* grown = static_cast<char*>(a.Reallocate(mine, 5000, 64));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 64, 0u);
    EXPECT_EQ(grown[99], 0x19);
    EXPECT_TRUE(a.Contains(grown));
    small = static_cast<char*>(a.Reallocate(small, 4000, 8));
    EXPECT_TRUE(a.Contains(small));
    EXPECT_TRUE(a.TryDeallocate(grown));
    EXPECT_FALSE(a.Contains(grown));
    // Size 0 acts as a free: the result is null and the old address is no longer contained.
    EXPECT_EQ(a.Reallocate(small, 0, 8), nullptr);
    EXPECT_FALSE(a.Contains(small));
}

// A pointer the allocator does not hold (a plain system block, an interior
// pointer, a block it freed already) is refused with a log line: the system
// heap never sees it, and the blocks around it stay usable.
TEST(IphoneNewLabelAllocator, RefusesPointersItNeverRecorded)
{
#if VORLA_SANITIZER_BUILD
    GTEST_SKIP() << "the sanitizer's heap spreads blocks over more 4 GiB regions than the page table holds";
#endif
    MemoryManager::StaticInitialize();
    IphoneNewLabelAllocator a;
    char* mine = static_cast<char*>(a.Allocate(256, 16));
    char* freed = static_cast<char*>(a.Allocate(64, 16));
    char* system = static_cast<char*>(std::malloc(64));
    ASSERT_TRUE(mine && freed && system);
    std::memset(mine, 0x5A, 256);
    std::memset(system, 0x3C, 64);
    // Freed only after `system` was obtained, so malloc cannot have returned this address for it
    // and the three cases stay distinct.
    a.Deallocate(freed);

    struct Case
    {
        const char* name;
        char* pointer;
    } cases[] = {{"system block", system}, {"interior pointer", mine + 16}, {"freed block", freed}};
    for (const Case& c : cases)
    {
        {
            // A new capture for each call makes the expected count exactly one; a shared one would
            // add up the lines of both calls.
            LogCapture log;
            a.Deallocate(c.pointer);
            EXPECT_EQ(log.Count(IphoneNewLabelAllocator::kNotOwnedMessage), 1u) << c.name;
        }
        {
            LogCapture log;
            // Null here is a refusal, and no new block exists that would have to be freed.
            EXPECT_EQ(a.Reallocate(c.pointer, 512, 16), nullptr) << c.name;
            EXPECT_EQ(log.Count(IphoneNewLabelAllocator::kNotOwnedMessage), 1u) << c.name;
        }
    }
    EXPECT_TRUE(a.Contains(mine));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(mine[i], 0x5A);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(system[i], 0x3C);
    // Valid only because both calls above left the block alone; had either freed it, this would be
    // a double free.
    std::free(system);
    a.Deallocate(mine);
    EXPECT_FALSE(a.Contains(mine));
}
