/*
 * Covers the stack allocator for temporary memory, first as a separate object and then behind the
 * temporary label, where each thread has its own stack. Blocks are stacked with a small header
 * each; freeing in any order is allowed, but space is regained only from the top down. What does
 * not fit goes to an overflow label and is still resized and freed through the stack. The later
 * tests follow this through the manager, including threads that set up and remove their stack and
 * resizes that run out of memory.
 */
#include "Runtime/Allocator/StackAllocator.h"

#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/TLSAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace
{
class StackAllocatorTest : public ::testing::Test
{
protected:
    void SetUp() override { MemoryManager::StaticInitialize(); }
};

// Answers "none" for an address no allocator holds, which the tests use to confirm that a block
// was freed.
const char* OwnerName(const void* p)
{
    BaseAllocator* a = GetMemoryManager().GetAllocatorContainingPtr(p);
    return a ? a->GetName() : "none";
}
} // namespace

TEST_F(StackAllocatorTest, FreedBlocksBelowTheTopAreReclaimedWithIt)
{
    StackAllocator stack(4096, kMemTempOverflow, "test");
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    char* b = static_cast<char*>(stack.Allocate(100, 16));
    char* c = static_cast<char*>(stack.Allocate(100, 16));
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(stack.InBlock(a) && stack.InBlock(b) && stack.InBlock(c));
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 3);
    stack.Deallocate(b); // only marked
    // The count drops at once, although the space under c cannot be reused until the top has moved
    // below it.
    EXPECT_EQ(stack.GetNumberOfAllocations(), 2);
    stack.Deallocate(c); // the top moves down past b to a
    char* d = static_cast<char*>(stack.Allocate(100, 16));
    // Getting b's address back proves that freeing c released both blocks, not just c.
    EXPECT_EQ(d, b);
    stack.Deallocate(d);
    stack.Deallocate(a);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
    EXPECT_EQ(stack.Allocate(16, 16), a); // empty again: starts at the bottom
}

TEST_F(StackAllocatorTest, HeaderHoldsPreviousAndDoubledSize)
{
    StackAllocator stack(4096, kMemTempOverflow, "test");
    char* a = static_cast<char*>(stack.Allocate(40, 16));
    // The alignment of 64 puts padding between the blocks. The header still sits directly in front
    // of the returned address, so it is found at a fixed distance whatever the alignment.
    char* b = static_cast<char*>(stack.Allocate(24, 64));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    char* previous;
    // The first header field, 16 bytes before the block, is the address of the block below. This
    // link lets the top walk down over freed blocks.
    std::memcpy(&previous, b - 16, sizeof(previous));
    EXPECT_EQ(previous, a);
    uint32_t sizeWord;
    std::memcpy(&sizeWord, b - 8, 4);
    // The size is stored doubled to leave the lowest bit for the freed mark: 24 gives 48, and 40
    // freed gives 80 + 1 = 81.
    EXPECT_EQ(sizeWord, 48u);
    // Since b lies above it, a is only marked and its header remains in place to be read.
    stack.Deallocate(a);
    std::memcpy(&sizeWord, a - 8, 4);
    EXPECT_EQ(sizeWord, 81u); // freed bit
    EXPECT_EQ(stack.GetPtrSize(b), 24u);
    stack.Deallocate(b);
}

TEST_F(StackAllocatorTest, RequestThatDoesNotFitGoesToOverflowLabel)
{
    StackAllocator stack(1024, kMemTempOverflow, "test");
    void* big = stack.Allocate(4000, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(stack.InBlock(big));
    EXPECT_STREQ(OwnerName(big), "ALLOC_DEFAULT");
    // Contains reaches further than InBlock: it also accepts blocks that this stack passed on to
    // its overflow label. The stack's own count leaves them out, as the 0 below shows.
    EXPECT_TRUE(stack.Contains(big));
    EXPECT_EQ(stack.GetPtrSize(big), 4000u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
    EXPECT_TRUE(stack.TryDeallocate(big)); // handed back to the overflow allocator
    EXPECT_STREQ(OwnerName(big), "none");
}

TEST_F(StackAllocatorTest, ReallocateGrowsTopInPlaceAndMovesOthers)
{
    StackAllocator stack(8192, kMemTempOverflow, "test");
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    std::memset(a, 0x21, 100);
    EXPECT_EQ(stack.Reallocate(a, 1000, 16), a); // the top grows in place
    EXPECT_EQ(stack.GetPtrSize(a), 1000u);
    // Puts a block above a, which from now on cannot grow where it is.
    char* b = static_cast<char*>(stack.Allocate(100, 16));
    EXPECT_EQ(stack.Reallocate(a, 500, 16), a); // shrinking stays
    // Growing from 500 to 2000 would run into b, so the contents move to a new block at the top
    // and a is marked as freed.
    char* moved = static_cast<char*>(stack.Reallocate(a, 2000, 16));
    ASSERT_NE(moved, a);
    EXPECT_TRUE(stack.InBlock(moved));
    EXPECT_EQ(moved[99], 0x21);
    // 100000 bytes exceed the whole 8192-byte stack, so the block leaves it, and its old place on
    // the stack is freed.
    char* overflow = static_cast<char*>(stack.Reallocate(moved, 100000, 16));
    ASSERT_NE(overflow, nullptr);
    EXPECT_FALSE(stack.InBlock(overflow));
    EXPECT_EQ(overflow[0], 0x21);
    stack.Deallocate(overflow);
    // The last live block of the stack. Freeing it also takes back a, marked earlier below it,
    // which is why count and size both reach 0.
    stack.Deallocate(b);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
}

TEST_F(StackAllocatorTest, FrameMaintenanceRestoresConfiguredBlockSize)
{
    StackAllocator stack(4096, kMemTempOverflow, "test");
    EXPECT_EQ(stack.GetReservedMemorySize(), 4096u);
    // No block was ever placed here, so the maintenance must leave the reservation at the
    // configured 4096.
    stack.FrameMaintenance(false);
    EXPECT_EQ(stack.GetReservedMemorySize(), 4096u);
}

TEST_F(StackAllocatorTest, MainThreadTempAllocComesFromItsStack)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    MemoryManager& mm = GetMemoryManager();
    BaseAllocator* front = mm.GetAllocator(kMemTempAlloc);
    // Tells whether the calling thread has a stack, so the answer depends on the thread that asks.
    ASSERT_TRUE(front->IsAssigned());
    void* p = VORLA_MALLOC(kMemTempAlloc, 256);
    EXPECT_STREQ(OwnerName(p), "ALLOC_TEMP_THREAD");
    EXPECT_GE(front->GetReservedMemorySize(), MemoryManager::kMainThreadTempSize);
    // The main thread's stack overflows to the job-temporary label.
    void* big = VORLA_MALLOC(kMemTempAlloc, 2 * MemoryManager::kMainThreadTempSize);
    EXPECT_STREQ(OwnerName(big), "ALLOC_TEMP_JOB");
    VORLA_FREE(kMemTempAlloc, big);
    // Freed twice it belongs to nobody: the job allocator reports it, the system heap never sees it.
    testing::internal::CaptureStdout();
    VORLA_FREE(kMemTempAlloc, big);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Invalid memory pointer was detected"), std::string::npos);
    VORLA_FREE(kMemTempAlloc, p);
    MemoryManager::ThreadTempAllocFrameMaintenance();
}

TEST_F(StackAllocatorTest, ThreadInitializeGivesAnyThreadItsOwnStack)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    MemoryManager& mm = GetMemoryManager();
    const char* owner = nullptr;
    const char* big = nullptr;
    // Begins as true, so only a worker that ran through to its last line can make the check below
    // pass.
    bool assignedAfterCleanup = true;
    std::thread worker([&] {
        MemoryManager::ThreadInitialize(64 * 1024);
        void* p = VORLA_MALLOC(kMemTempAlloc, 128);
        owner = OwnerName(p);
        // Twice the 64 KiB given to this thread, so it cannot fit even though the stack is nearly
        // empty.
        void* q = VORLA_MALLOC(kMemTempAlloc, 128 * 1024); // other threads overflow to label 3
        big = OwnerName(q);
        VORLA_FREE(kMemTempAlloc, q);
        VORLA_FREE(kMemTempAlloc, p);
        // Comes after both frees, because it takes the thread's stack away and a block still on it
        // would lose its memory.
        MemoryManager::ThreadCleanup();
        assignedAfterCleanup = mm.GetAllocator(kMemTempAlloc)->IsAssigned();
    });
    worker.join();
    EXPECT_STREQ(owner, "ALLOC_TEMP_THREAD");
    EXPECT_STREQ(big, "ALLOC_DEFAULT");
    EXPECT_FALSE(assignedAfterCleanup);
    EXPECT_TRUE(mm.GetAllocator(kMemTempAlloc)->IsAssigned()); // the main thread keeps its own
}

TEST_F(StackAllocatorTest, SecondTLSFrontIsReported)
{
    testing::internal::CaptureStdout();
    {
        // The inner scope ends the object's life while stdout is still captured.
        TLSAllocator<StackAllocator> second("second");
    }
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Only one instance of the TLS allocator is allowed because of TLS implementation"), std::string::npos);
}

// A temporary block is resized only by its own allocator; when that fails it
// is copied into a label-3 block, and when that fails too the old block stays.
TEST_F(StackAllocatorTest, FailedTempReallocationNeverLeavesItsAllocator)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    BaseAllocator* front = GetMemoryManager().GetAllocator(kMemTempAlloc);
    // 3 MiB, three times the main thread's stack, so a resize to it cannot stay there. The same
    // value is the lower limit for the forced failures, which spares smaller requests.
    const size_t big = 3 * MemoryManager::kMainThreadTempSize;
    char* p = static_cast<char*>(VORLA_MALLOC(kMemTempAlloc, 64));
    std::memset(p, 0x6B, 64);
    int before = front->GetNumberOfAllocations();

    // The stack's own move fails (its overflow path gets no system memory),
    // the label-3 copy succeeds.
    LowLevelAllocator::FailNextRequests(1, big);
    testing::internal::CaptureStdout();
    char* q = static_cast<char*>(VORLA_REALLOC(kMemTempAlloc, p, big));
    // The first failure stays silent, because a second attempt follows and succeeds.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(OwnerName(q), "ALLOC_DEFAULT");
    EXPECT_EQ(q[63], 0x6B);
    EXPECT_EQ(front->GetNumberOfAllocations(), before - 1); // the stack block was freed
    // The block now belongs to the overflow label and is freed under it.
    VORLA_FREE(kMemTempOverflow, q);

    // Both fail: null, and the stack block is untouched and still live.
    p = static_cast<char*>(VORLA_MALLOC(kMemTempAlloc, 64));
    std::memset(p, 0x6C, 64);
    // One failure for the stack's own attempt and one for the copy under label 3.
    LowLevelAllocator::FailNextRequests(2, big);
    testing::internal::CaptureStdout();
    EXPECT_EQ(GetMemoryManager().Reallocate(p, big, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__), nullptr);
    std::string report = testing::internal::GetCapturedStdout();
    // 3145728 is 3 x 1048576. The report names the overflow label, since it comes from the last
    // attempt and not from the label the caller passed.
    EXPECT_NE(report.find("Trying to allocate: 3145728B with 16 alignment. MemoryLabel: TempOverflow"), std::string::npos) << report;
    // Clears any forced failure left over, so that it cannot hit a later request.
    LowLevelAllocator::FailNextRequests(0);
    EXPECT_STREQ(OwnerName(p), "ALLOC_TEMP_THREAD");
    EXPECT_EQ(p[0], 0x6C);
    EXPECT_EQ(front->GetNumberOfAllocations(), before);
    VORLA_FREE(kMemTempAlloc, p);

    // The same for a job-temporary block.
    char* job = static_cast<char*>(VORLA_MALLOC(kMemTempJobAlloc, 64));
    std::memset(job, 0x6D, 64);
    LowLevelAllocator::FailNextRequests(2, 512 * 1024);
    // With the option to return null, the failed resize must again leave the old block with its
    // owner and its contents.
    EXPECT_EQ(realloc_internal(job, 512 * 1024, 16, kMemTempJobAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__), nullptr);
    LowLevelAllocator::FailNextRequests(0);
    EXPECT_STREQ(OwnerName(job), "ALLOC_TEMP_JOB");
    EXPECT_EQ(job[63], 0x6D);
    VORLA_FREE(kMemTempJobAlloc, job);
}
