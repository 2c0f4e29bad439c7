#include "Runtime/Allocator/DebugAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
volatile char g_Sink;
} // namespace

TEST(DebugAllocator, BlockEndsAtTheGuardPageWithHeaderBelow)
{
    DebugAllocator a("ALLOC_DEBUG");
    EXPECT_EQ(a.GetBufferOverrunProtectionMode(), DebugAllocator::kGuardInaccessible);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    for (size_t size : {16u, 100u, 4096u, 10000u})
    {
        char* p = static_cast<char*>(a.Allocate(size, 16));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        // The block ends at most alignment - 1 bytes before a page boundary.
        uintptr_t end = reinterpret_cast<uintptr_t>(p) + size;
        EXPECT_LT((page - end % page) % page, 16u) << size;
        uint32_t magic;
        std::memcpy(&magic, p - 4, 4);
        EXPECT_EQ(magic, DebugAllocator::kMagic);
        uint64_t recorded;
        std::memcpy(&recorded, p - 16, 8);
        EXPECT_EQ(recorded, size);
        EXPECT_TRUE(a.Contains(p));
        EXPECT_EQ(a.GetPtrSize(p), size);
        std::memset(p, 0x5C, size);
        a.Deallocate(p);
    }
    int local[8] = {};
    EXPECT_FALSE(a.Contains(&local[4]));
    EXPECT_FALSE(a.Contains(nullptr));
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
    EXPECT_EQ(a.GetReservedMemorySize(), 0u);
}

TEST(DebugAllocator, ReallocateCopiesAndFreesOldBlock)
{
    DebugAllocator a("ALLOC_DEBUG");
    char* p = static_cast<char*>(a.Allocate(64, 16));
    std::memset(p, 0x3E, 64);
    char* q = static_cast<char*>(a.Reallocate(p, 8192, 64));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 64, 0u);
    EXPECT_EQ(q[63], 0x3E);
    EXPECT_EQ(a.GetNumberOfAllocations(), 1);
    char* r = static_cast<char*>(a.Reallocate(q, 8, 16));
    EXPECT_EQ(r[7], 0x3E);
    a.Deallocate(r);
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
}

// A foreign pointer that starts a page behind an inaccessible one is answered
// without reading below it.
TEST(DebugAllocator, ContainsNeverReadsOutsideItsMappings)
{
    DebugAllocator a("ALLOC_DEBUG");
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    char* own = static_cast<char*>(a.Allocate(100, 16));
    ASSERT_NE(own, nullptr);
    void* want = reinterpret_cast<void*>(uintptr_t(0x30000000u));
    char* m = static_cast<char*>(mmap(want, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0));
    if (m == MAP_FAILED || m != want)
        GTEST_SKIP() << "the fixed test address is taken";
    ASSERT_EQ(mprotect(m, page, PROT_NONE), 0);
    EXPECT_FALSE(a.Contains(m + page));
    EXPECT_FALSE(a.Contains(m + page + 16));
    EXPECT_TRUE(a.Contains(own));
    munmap(m, 2 * page);
    a.Deallocate(own);
}

#if !VORLA_SANITIZER_BUILD
// Writing one byte past a block whose size is a multiple of the alignment
// touches the guard page.
TEST(DebugAllocatorDeathTest, OverrunFaultsOnInaccessibleGuardPage)
{
    DebugAllocator a("ALLOC_DEBUG");
    char* p = static_cast<char*>(a.Allocate(256, 16));
    EXPECT_DEATH({ p[256] = 1; }, "");
    g_Sink = p[255];
    a.Deallocate(p);
}

TEST(DebugAllocatorDeathTest, ReadOnlyGuardAllowsReadsButFaultsOnWrite)
{
    DebugAllocator a("ALLOC_DEBUG");
    a.SetBufferOverrunProtectionMode(DebugAllocator::kGuardReadOnly);
    char* p = static_cast<char*>(a.Allocate(64, 16));
    g_Sink = p[64];
    EXPECT_DEATH({ p[64] = 1; }, "");
    a.Deallocate(p);
}

TEST(DebugAllocator, NoGuardLeavesLastPageWritable)
{
    DebugAllocator a("ALLOC_DEBUG");
    a.SetBufferOverrunProtectionMode(DebugAllocator::kGuardNone);
    char* p = static_cast<char*>(a.Allocate(64, 16));
    p[64] = 1;
    p[100] = 2;
    EXPECT_EQ(p[64], 1);
    a.Deallocate(p);
}
#endif
