/*
 * Checks how requests travel from a memory label through the manager to one of its allocators, and
 * how a free or resize finds the owner again by address. Most tests use a fixture that starts the
 * manager first; the bootstrap test does without it, because it needs the state before the start.
 * Log and report text is compared by capturing stdout, so a capture has to enclose just the calls
 * under test. Tests that depend on separate allocators per label skip themselves where the system
 * heap serves every label. The manager is shared by the whole process, so blocks are given back
 * and counts are compared with a baseline.
 */
#include "Runtime/Allocator/MemoryManager.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#if VORLA_SANITIZER_BUILD
// The out-of-memory tests ask for more than the sanitizer's heap serves: it
// must answer null, as the system heap does.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace
{
class MemoryManagerTest : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so starting the manager has to tolerate being repeated
    // in one process.
    void SetUp() override { MemoryManager::StaticInitialize(); }
    MemoryManager& mm = GetMemoryManager();
};

// Looks the owner up by address alone. An address that lies in no live block gives "none", so
// tests can ask about a pointer after it was freed without reading through it.
const char* OwnerName(const void* p)
{
    BaseAllocator* a = GetMemoryManager().GetAllocatorContainingPtr(p);
    return a ? a->GetName() : "none";
}

// The search resumes one character after each hit, not after its end, so overlapping matches count
// too: "aa" is found twice in "aaa".
size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}
} // namespace

TEST_F(MemoryManagerTest, RoutingTableAfterStartUp)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    ASSERT_TRUE(mm.IsActive());
    // The order matters, since the list is read by index. ALLOC_FALLBACK is missing on purpose of
    // this check: the bootstrap allocator is reachable through label 126 and by address, but is
    // not part of the list.
    const char* expectedList[] = {"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "ALLOC_TEMP_BACKGROUND_JOB", "IOS new_delete",
                                  "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER", "ALLOC_TEMP_THREAD"};
    // Stops the test on a different count, because the loop below indexes 0 to 7 without asking
    // again.
    ASSERT_EQ(mm.GetAllocatorCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(mm.GetAllocatorAtIndex(i)->GetName(), expectedList[i]) << i;

    struct Case
    {
        int label;
        const char* allocator;
    };
    // Pairs raw label numbers with allocator names, so renumbering a label shows up here even when
    // its constant still compiles. Label 3, which takes the overflow of temporary requests, is
    // served by the default heap.
    const Case cases[] = {
        {0, "ALLOC_DEFAULT"}, {1, "ALLOC_TEMP_THREAD"}, {2, "ALLOC_TEMP_JOB"}, {3, "ALLOC_DEFAULT"},
        {4, "ALLOC_TEMP_BACKGROUND_JOB"}, {6, "ALLOC_DEFAULT"}, {9, "IOS new_delete"}, {13, "ALLOC_DEFAULT"},
        {14, "ALLOC_GFX"}, {15, "ALLOC_GFX"}, {16, "ALLOC_GFX"}, {17, "ALLOC_GFX"}, {18, "ALLOC_GFX"},
        {19, "ALLOC_DEFAULT"}, {20, "ALLOC_GFX"}, {51, "ALLOC_GAMEOBJECT"}, {58, "ALLOC_PROFILER"},
        {59, "ALLOC_PROFILER"}, {60, "ALLOC_PROFILER"}, {68, "ALLOC_DEFAULT"}, {126, "ALLOC_FALLBACK"},
        {143, "ALLOC_DEFAULT"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(mm.GetAllocator(MemLabelId{c.label})->GetName(), c.allocator) << c.label;
    // A custom label without an allocator answers null here; the lookup does not fall back to the
    // default heap.
    EXPECT_EQ(mm.GetAllocator(MemLabelId{kFirstCustomMemLabel}), nullptr);

    // Only the first of these three labels is exchanged: the one backed by a per-thread stack
    // becomes the job-temporary label. The other two come back as they went in.
    EXPECT_EQ(mm.GetCorrespondingThreadLabel(kMemTempAlloc), kMemTempJobAlloc);
    EXPECT_EQ(mm.GetCorrespondingThreadLabel(kMemString), kMemString);
    EXPECT_EQ(mm.GetCorrespondingThreadLabel(kMemTempJobAlloc), kMemTempJobAlloc);
}

TEST(MemoryLabels, NamesOfBuiltInAndCustomLabels)
{
    EXPECT_STREQ(GetMemLabelName(MemLabelId{0}), "TempLabels");
    EXPECT_STREQ(GetMemLabelName(kMemTempAlloc), "TempAlloc");
    EXPECT_STREQ(GetMemLabelName(kMemString), "String");
    EXPECT_STREQ(GetMemLabelName(kMemDynamicArray), "DynamicArray");
    EXPECT_STREQ(GetMemLabelName(MemLabelId{102}), "Camera");
    EXPECT_STREQ(GetMemLabelName(kMemBootstrap), "Bootstrap");
    EXPECT_STREQ(GetMemLabelName(MemLabelId{143}), "CachingManager");
    // 143 still has a name of its own, while 144 gets the shared name "Custom".
    EXPECT_STREQ(GetMemLabelName(MemLabelId{144}), "Custom");
    // Pins two ids by number, so a change in the numbering of the labels below them is noticed.
    EXPECT_EQ(kMemIOSReplayKitId, 99);
    EXPECT_EQ(kMemCachingManagerId, 143);
}

TEST_F(MemoryManagerTest, ZeroSizeGivesValidDistinctBlock)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    // Covers four routes: the default heap, the thread's stack, the job-temporary allocator and
    // the heap behind operator new.
    for (MemLabelId label : {kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemNewDelete})
    {
        char* a = static_cast<char*>(VORLA_MALLOC(label, 0));
        char* b = static_cast<char*>(VORLA_MALLOC(label, 0));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        // Writing one byte to each shows that a block of size zero still has memory of its own;
        // the size query below must then report at least 1.
        a[0] = 1;
        b[0] = 2;
        EXPECT_GE(mm.GetAllocatorContainingPtr(a)->GetPtrSize(a), 1u);
        // Newest first, so that under the stack-backed label each free takes the block at the top.
        VORLA_FREE(label, b);
        VORLA_FREE(label, a);
    }
}

TEST_F(MemoryManagerTest, SmallAlignmentsAreServedAs16AndLargerKept)
{
    struct Case
    {
        size_t requested;
        size_t guaranteed;
    };
    // Requests of 1, 4 and 8 are raised to 16, while 64 and 4096 must be honoured as they are.
    const Case cases[] = {{1, 16}, {4, 16}, {8, 16}, {16, 16}, {64, 64}, {4096, 4096}};
    for (MemLabelId label : {kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemNewDelete, kMemTexture})
        for (const Case& c : cases)
        {
            // Eight blocks stay live together, so one that happens to be aligned is not enough to
            // pass. The size of 24 is no multiple of 16, so blocks packed without padding would
            // miss the alignment.
            void* blocks[8];
            for (void*& p : blocks)
            {
                p = VORLA_MALLOC_ALIGNED(label, 24, c.requested);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.guaranteed, 0u) << label.identifier << " " << c.requested;
            }
            // Goes from the last block to the first, which lets a stack allocator move its top
            // down at every step.
            for (int i = 7; i >= 0; --i)
                VORLA_FREE(label, blocks[i]);
        }
}

TEST_F(MemoryManagerTest, SizeNearTheLimitIsRefusedWithoutReport)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    // The second entry is the smallest: SIZE_MAX - 65551, one byte above SIZE_MAX - 65552. All
    // three must count as a size overflow, which has its own message, and not as a heap that ran
    // out.
    const size_t sizes[] = {SIZE_MAX, SIZE_MAX - 65536 - 16 + 1, SIZE_MAX - 65536};
    for (size_t size : sizes)
    {
        testing::internal::CaptureStdout();
        void* p = mm.Allocate(size, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(p, nullptr);
        EXPECT_NE(out.find("Overflow in memory allocator."), std::string::npos) << out;
        EXPECT_EQ(out.find("Could not allocate memory"), std::string::npos) << out;
    }
    // Reallocation refuses the same way and keeps the block.
    void* block = VORLA_MALLOC(kMemDefault, 32);
    testing::internal::CaptureStdout();
    // A refused resize returns null but does not free: the caller still owns the old block, as the
    // owner check and the later free rely on.
    EXPECT_EQ(mm.Reallocate(block, SIZE_MAX - 100, 16, kMemDefault), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Overflow in memory allocator."), std::string::npos);
    EXPECT_STREQ(OwnerName(block), "ALLOC_DEFAULT");
    VORLA_FREE(kMemDefault, block);
}

TEST_F(MemoryManagerTest, OutOfMemoryReportListsEveryAllocator)
{
    const size_t huge = size_t(1) << 62; // the system refuses this at once
    testing::internal::CaptureStdout();
    void* p = mm.Allocate(huge, 16, kMemTexture, kAllocateOptionNone, "Texture2D.cpp", 321);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(p, nullptr);
    // The whole head of the report is compared as exact text, including the caller's file and line
    // passed to Allocate. Changing a word of the report means changing it here too.
    std::string head = "Could not allocate memory: System out of memory!\nTrying to allocate: " + std::to_string(huge) +
                       "B with 16 alignment. MemoryLabel: Texture\nAllocation happend at: Line:321 in Texture2D.cpp\nMemory overview\n\n";
    // Position 0, not merely found: nothing may be written before the report.
    EXPECT_EQ(out.find(head), 0u) << out;
    // One line per allocator of the list, in list order; printed and logged.
    size_t last = 0;
    for (int i = 0; i < mm.GetAllocatorCount(); ++i)
    {
        std::string line = std::string("[ ") + mm.GetAllocatorAtIndex(i)->GetName() + " ] used: ";
        // Starts the search at the previous hit, which enforces the order of the list. The head
        // already fills the start of the output, so even the first line must lie beyond 0.
        size_t at = out.find(line, last);
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_GT(at, last);
        last = at;
    }
    EXPECT_NE(out.find(" | peak: "), std::string::npos);
    EXPECT_NE(out.find("B | reserved: "), std::string::npos);
    // Two copies are expected because the report goes out once as print and once as log entry.
    EXPECT_EQ(CountOf(out, "Memory overview"), 2u);

    // Option 1: quietly null.
    testing::internal::CaptureStdout();
    // The same impossible size with the option to return null must leave stdout empty, so callers
    // that handle null themselves cause no report.
    EXPECT_EQ(VORLA_MALLOC_NULL(kMemTexture, huge), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(MemoryManagerTest, TempAllocFromThreadWithoutStackAllocatorUsesOverflowLabel)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    void* p = nullptr;
    const char* ownerOnThread = nullptr;
    // Starts as true, so the later check for false also proves that the thread reached its
    // assignment.
    bool assigned = true;
    std::thread worker([&] {
        // This thread never calls ThreadInitialize, so the allocator behind the label has no stack
        // for it. The 100 bytes then come from the default heap.
        assigned = mm.GetAllocator(kMemTempAlloc)->IsAssigned();
        p = VORLA_MALLOC(kMemTempAlloc, 100);
        ownerOnThread = OwnerName(p);
        std::memset(p, 7, 100);
        // Resize and free still name the temporary label although the block lives in the default
        // heap, so both must go by the block's real owner.
        p = VORLA_REALLOC(kMemTempAlloc, p, 5000);
        VORLA_FREE(kMemTempAlloc, p);
    });
    worker.join();
    // Results are checked after the join, which orders the worker's writes before these reads. The
    // pointer is only compared and looked up, never followed, as its block is gone.
    EXPECT_FALSE(assigned);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(ownerOnThread, "ALLOC_DEFAULT");
    EXPECT_STREQ(OwnerName(p), "none"); // freed
}

TEST_F(MemoryManagerTest, BlockFreedUnderWrongRegularLabelIsFreedByItsOwner)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    BaseAllocator* gfx = mm.GetAllocator(kMemTexture);
    BaseAllocator* gameObject = mm.GetAllocator(kMemBaseObject);
    // Baselines, since blocks of other code may already be live in these allocators.
    int gfxCount = gfx->GetNumberOfAllocations();
    int goCount = gameObject->GetNumberOfAllocations();
    void* p = VORLA_MALLOC(kMemTexture, 256);
    EXPECT_EQ(gfx->GetNumberOfAllocations(), gfxCount + 1);
    // The label given here belongs to another allocator. The free must lower the count of the
    // block's owner and leave the named allocator's count alone, otherwise both would drift.
    VORLA_FREE(kMemBaseObject, p);
    EXPECT_EQ(gfx->GetNumberOfAllocations(), gfxCount);
    EXPECT_EQ(gameObject->GetNumberOfAllocations(), goCount);
    EXPECT_FALSE(gfx->Contains(p));

    // Reallocating under another label moves the block into that label's allocator.
    char* q = static_cast<char*>(VORLA_MALLOC(kMemTexture, 64));
    std::memset(q, 0x42, 64);
    char* r = static_cast<char*>(VORLA_REALLOC(kMemBaseObject, q, 128));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(OwnerName(r), "ALLOC_GAMEOBJECT");
    // Index 63 is the last byte of the old 64, so the copy is checked up to its end. The count
    // below shows that the source block was freed as part of the move.
    EXPECT_EQ(r[63], 0x42);
    EXPECT_EQ(gfx->GetNumberOfAllocations(), gfxCount);
    VORLA_FREE(kMemBaseObject, r);
}

TEST_F(MemoryManagerTest, ReallocateKeepsContentsAcrossLabels)
{
    for (MemLabelId label : {kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemTempBackgroundJobAlloc, kMemNewDelete, kMemTexture})
    {
        unsigned char* p = static_cast<unsigned char*>(VORLA_MALLOC(label, 40));
        for (int i = 0; i < 40; ++i)
            p[i] = static_cast<unsigned char>(i);
        // Growing from 40 to 70000 bytes must carry over all 40 old bytes, whether the block is
        // extended or moved.
        p = static_cast<unsigned char*>(VORLA_REALLOC(label, p, 70000));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(p[i], i) << label.identifier;
        // Shrinking promises only the first 20 bytes, the smaller of the two sizes.
        p = static_cast<unsigned char*>(VORLA_REALLOC(label, p, 20));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(p[i], i) << label.identifier;
        // With size 0 a null result means that the block was freed, not that the request failed,
        // so p must not be freed again.
        EXPECT_EQ(VORLA_REALLOC(label, p, 0), nullptr); // frees
    }
}

// A plain TEST, because the fixture's SetUp would start the manager before the body runs.
TEST(MemoryManagerBootstrap, RequestsBeforeThreadInitializeComeFromBootstrapHeap)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    MemoryManager& mm = GetMemoryManager();
    // The start cannot be repeated from scratch, so the test has something to check only when no
    // other test of the process started the manager before it.
    if (mm.IsActive())
        GTEST_SKIP() << "the manager was started by an earlier test of this process";
    BaseAllocator* bootstrap = mm.GetBootstrapAllocator();
    EXPECT_STREQ(bootstrap->GetName(), "ALLOC_FALLBACK");
    // Not assumed to be zero: allocations made before this test may already sit in the bootstrap
    // heap.
    int before = bootstrap->GetNumberOfAllocations();
    void* early = VORLA_MALLOC(kMemString, 200);
    void* earlyNew = new int[10];
    EXPECT_TRUE(bootstrap->Contains(early));
    EXPECT_TRUE(bootstrap->Contains(earlyNew));
    EXPECT_EQ(bootstrap->GetNumberOfAllocations(), before + 2);

    MemoryManager::StaticInitialize();
    ASSERT_TRUE(mm.IsActive());
    // Starting the manager does not move existing blocks. They stay with the bootstrap heap until
    // they are freed or resized, so its address lookup has to keep working after the start.
    EXPECT_STREQ(OwnerName(early), "ALLOC_FALLBACK");
    early = VORLA_REALLOC(kMemString, early, 300); // moves to the label's allocator
    EXPECT_STREQ(OwnerName(early), "ALLOC_DEFAULT");
    delete[] static_cast<int*>(earlyNew);
    // The resize moved one block out and the delete freed the other, which brings the count from
    // before + 2 back to before.
    EXPECT_EQ(bootstrap->GetNumberOfAllocations(), before);
    VORLA_FREE(kMemString, early);
}

TEST_F(MemoryManagerTest, GlobalOperatorsUseNewDeleteLabel)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    BaseAllocator* newDelete = mm.GetAllocator(kMemNewDelete);
    int* p = new int(5);
    std::string* s = new std::string(100, 'x');
    EXPECT_TRUE(newDelete->Contains(p));
    EXPECT_TRUE(newDelete->Contains(s));
    // One address must have one owner, or a free by address could reach the wrong heap.
    EXPECT_FALSE(mm.GetAllocator(kMemDefault)->Contains(p));
    delete s;
    delete p;
    EXPECT_FALSE(newDelete->Contains(p));
    char* z = new char[0];
    // A zero-size new must report at least 4 usable bytes, more than the single byte required of a
    // zero-size VORLA_MALLOC.
    EXPECT_GE(newDelete->GetPtrSize(z), 4u);
    delete[] z;
    // The standard asks for a non-null result even for size 0, in the nothrow form as well.
    void* n = ::operator new(0, std::nothrow);
    EXPECT_TRUE(newDelete->Contains(n));
    ::operator delete(n, std::nothrow);
    ::operator delete(nullptr);
}

TEST_F(MemoryManagerTest, OutOfMemoryReportNamesOverloadedNew)
{
    testing::internal::CaptureStdout();
    void* p = ::operator new(size_t(1) << 62, std::nothrow);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(p, nullptr);
    // The newline at the end of the expected text keeps the plain form apart from the array form,
    // whose name goes on with "[]".
    EXPECT_NE(out.find("with 16 alignment. MemoryLabel: NewDelete\nAllocation happend at: Line:0 in Overloaded New\n"), std::string::npos) << out;
    testing::internal::CaptureStdout();
    p = ::operator new[](size_t(1) << 62, std::nothrow);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(p, nullptr);
    EXPECT_NE(out.find("MemoryLabel: NewDelete\nAllocation happend at: Line:0 in Overloaded New[]\n"), std::string::npos) << out;
}

TEST_F(MemoryManagerTest, UnknownPointerFreedWhileActiveGoesToTheSystem)
{
    void* fromSystem = std::malloc(48);
    ASSERT_NE(fromSystem, nullptr);
    std::memset(fromSystem, 1, 48);
    // Confirms the precondition: no allocator of the manager claims this address.
    EXPECT_EQ(mm.GetAllocatorContainingPtr(fromSystem), nullptr);
    mm.Deallocate(fromSystem); // handed to free
    void* again = std::malloc(48);
    ASSERT_NE(again, nullptr);
    // The second block takes the route through a label, where the label's own allocator does not
    // own the pointer either.
    VORLA_FREE(kMemString, again);
}

// A default-heap block freed twice, from the thread cache's sizes and from
// above them, is refused with a log line; the heaps stay usable.
TEST_F(MemoryManagerTest, DefaultHeapBlockFreedTwiceIsRefused)
{
#if VORLA_USE_SYSTEM_ALLOCATOR || !VORLA_USE_MIMALLOC
    GTEST_SKIP() << "the system heap serves every label in this build";
#endif
    for (size_t size : {size_t(48), size_t(4096), size_t(256) << 10})
    {
        void* p = VORLA_MALLOC(kMemString, size);
        ASSERT_NE(p, nullptr);
        VORLA_FREE(kMemString, p);
        testing::internal::CaptureStdout();
        // Two routes follow for the stale pointer: the free with a label and the manager's free
        // without one. Each has to write its own message, hence the second search from first + 1.
        VORLA_FREE(kMemString, p);
        mm.Deallocate(p);
        std::string out = testing::internal::GetCapturedStdout();
        size_t first = out.find(MemoryManager::kUnownedHeapPointerMessage);
        ASSERT_NE(first, std::string::npos) << size;
        EXPECT_NE(out.find(MemoryManager::kUnownedHeapPointerMessage, first + 1), std::string::npos) << size;
        // Allocates afresh from both heaps and fills the blocks completely, since a free list
        // damaged by the refused calls would tend to show up on reuse.
        void* a = VORLA_MALLOC(kMemString, size);
        void* b = std::malloc(size);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        std::memset(a, 3, size);
        std::memset(b, 4, size);
        VORLA_FREE(kMemString, a);
        std::free(b);
    }
}

// A pointer into a live default-heap block that is not its start, freed
// under the block's label, is refused with the log line: misaligned ones and
// 16-byte aligned ones, of cached sizes and of larger ones. The block, its
// contents and the heap's counts stay as they were.
TEST_F(MemoryManagerTest, InteriorPointerFreedUnderItsLabelIsRefused)
{
#if VORLA_USE_SYSTEM_ALLOCATOR || !VORLA_USE_MIMALLOC
    GTEST_SKIP() << "the system heap serves every label in this build";
#endif
    struct Case
    {
        size_t size;
        // Signed, because some cases point in front of the block: {48, -16} passes an address 16
        // bytes before its first byte.
        long offset;
    };
    const Case cases[] = {{48, 4}, {48, 8}, {48, 16}, {48, -16}, {48, -8}, {48, 1}, {256, 32}, {4096, 8},
                          {4096, 2048}, {65536, 12}, {65536, -16}, {size_t(256) << 10, 8}, {size_t(256) << 10, 4096}};
    BaseAllocator* heap = mm.GetAllocator(kMemString);
    for (const Case& c : cases)
    {
        char* p = static_cast<char*>(VORLA_MALLOC(kMemString, c.size));
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x5C, c.size);
        // Taken while p is live, so the refused free must leave exactly this count and the proper
        // free at the end must give count - 1.
        int count = heap->GetNumberOfAllocations();
        size_t bytes = heap->GetAllocatedMemorySize();
        testing::internal::CaptureStdout();
        VORLA_FREE(kMemString, p + c.offset);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(CountOf(out, MemoryManager::kUnownedHeapPointerMessage), 1u) << c.size << " " << c.offset << "\n" << out;
        // The size query has to return the requested size exactly, not a rounded one.
        EXPECT_EQ(mm.GetPtrSize(p), c.size) << c.size << " " << c.offset;
        EXPECT_EQ(heap->GetNumberOfAllocations(), count) << c.size << " " << c.offset;
        EXPECT_EQ(heap->GetAllocatedMemorySize(), bytes) << c.size << " " << c.offset;
        // Gathers the comparison in one flag, so a damaged block gives a single failure instead of
        // up to 262144.
        bool intact = true;
        for (size_t i = 0; i < c.size; ++i)
            intact &= p[i] == 0x5C;
        EXPECT_TRUE(intact) << c.size << " " << c.offset;
        VORLA_FREE(kMemString, p);
        EXPECT_EQ(heap->GetNumberOfAllocations(), count - 1) << c.size << " " << c.offset;
    }
}

// A null pointer freed under a default-heap label changes nothing.
TEST_F(MemoryManagerTest, NullFreedUnderADefaultHeapLabelIsNothing)
{
    BaseAllocator* heap = mm.GetAllocator(kMemString);
    // Keeps one block live, so the count and byte total compared below do not rest on an empty
    // heap.
    void* keep = VORLA_MALLOC(kMemString, 40);
    int count = heap->GetNumberOfAllocations();
    size_t bytes = heap->GetAllocatedMemorySize();
    testing::internal::CaptureStdout();
    VORLA_FREE(kMemString, nullptr);
    // The same null through the internal function the second time, with another label.
    free_alloc_internal(nullptr, kMemDefault);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(heap->GetNumberOfAllocations(), count);
    EXPECT_EQ(heap->GetAllocatedMemorySize(), bytes);
    VORLA_FREE(kMemString, keep);
}

TEST_F(MemoryManagerTest, LowLevelCAllocateRefusesOverflowingProduct)
{
    testing::internal::CaptureStdout();
    // In 64 bits (2^63 - 1) x 3 wraps to 2^63 - 3. The product must be caught as an overflow
    // before the wrapped value is used as a size.
    EXPECT_EQ(MemoryManager::LowLevelCAllocate(SIZE_MAX / 2, 3), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Overflow in memory allocator."), std::string::npos);
    unsigned char* z = static_cast<unsigned char*>(MemoryManager::LowLevelCAllocate(10, 10));
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(z[i], 0);
    // The low-level free is told the size, here the product 10 x 10 of the two arguments.
    MemoryManager::LowLevelFree(z, 100);
}

TEST_F(MemoryManagerTest, FrameMaintenanceAgesJobTemporaryBlocks)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    const std::string leak = "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak";
    void* young = VORLA_MALLOC(kMemTempJobAlloc, 64);
    // The two labels have separate allocators, so this block ages apart from the young one.
    void* old = VORLA_MALLOC(kMemTempBackgroundJobAlloc, 64);
    testing::internal::CaptureStdout();
    MemoryManager::FrameMaintenance(false);
    VORLA_FREE(kMemTempJobAlloc, young); // freed within the limit
    // Together with the call above this makes three frames, at which the background block must
    // still go unreported; the fourth call below brings the message once.
    for (int i = 0; i < 2; ++i)
        MemoryManager::FrameMaintenance(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find(leak), std::string::npos);
    testing::internal::CaptureStdout();
    MemoryManager::FrameMaintenance(false); // the background block is now four frames old
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountOf(out, leak), 1u) << out;
    // The report does not free the block. Freeing it here keeps it from being reported again in
    // later tests.
    VORLA_FREE(kMemTempBackgroundJobAlloc, old);
}
