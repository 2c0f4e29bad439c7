/*
 * Drives a linear allocator that serves requests from 256 KiB blocks, turns larger ones into
 * overflow allocations and keeps a tag for each piece. The tests read that tag directly to see the
 * block, the frame index and whether the piece is live or freed. FrameMaintenance advances the
 * frame index, which wraps after four steps, and reports pieces still live when their index comes
 * round again. Misuse and leaks are printed, so the tests capture stdout around the calls in
 * question.
 */
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The fixture is built anew for each test, so job starts empty at frame index 0, which the tag
// checks rely on. StaticInitialize runs before each test too and must bear repeated calls.
class LinearAllocatorTest : public ::testing::Test
{
protected:
    void SetUp() override { MemoryManager::StaticInitialize(); }
    ThreadsafeLinearAllocator job{256 * 1024, 64, "ALLOC_TEMP_JOB"};
};

// Bits 32 to 59 of the tag hold the magic, which differs between live and freed pieces; the mask
// cuts off the frame index in the top four bits.
uint64_t Magic(const void* p)
{
    return (ThreadsafeLinearAllocator::GetTag(p) >> 32) & 0xFFFFFFF;
}
} // namespace

TEST_F(LinearAllocatorTest, HeaderTagAndBlockReuse)
{
    void* a = job.Allocate(100, 16);
    void* b = job.Allocate(100, 64);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    EXPECT_TRUE(job.Contains(a));
    EXPECT_EQ(job.GetPtrSize(b), 100u);
    uint64_t tag = ThreadsafeLinearAllocator::GetTag(b);
    EXPECT_EQ(tag & 0xFF, 0u);                 // block 0
    EXPECT_EQ(tag & ThreadsafeLinearAllocator::kOverflowBit, 0u);
    EXPECT_GE((tag >> 9) & 0x7FFFFF, 16u);     // at least a header above the piece
    EXPECT_EQ(Magic(b), ThreadsafeLinearAllocator::kLiveMagic);
    EXPECT_EQ(tag >> 60, 0u);                  // frame index
    EXPECT_EQ(job.GetReservedMemorySize(), 256u * 1024);
    EXPECT_GT(job.GetAllocatedMemorySize(), 200u);
    job.Deallocate(a);
    job.Deallocate(b);
    EXPECT_EQ(job.GetAllocatedMemorySize(), 0u);
    // Filling the block moves to another one; an emptied block is reused.
    std::vector<void*> blocks;
    // 30 * 10000 = 300000 bytes exceed one 262144-byte block, so a second is needed. The same load
    // after freeing must not add a third.
    for (int i = 0; i < 30; ++i)
        blocks.push_back(job.Allocate(10000, 16));
    EXPECT_EQ(job.GetBlockCount(), 2);
    for (void* p : blocks)
        job.Deallocate(p);
    for (int i = 0; i < 30; ++i)
        blocks[i] = job.Allocate(10000, 16);
    EXPECT_EQ(job.GetBlockCount(), 2);
    for (void* p : blocks)
        job.Deallocate(p);
}

TEST_F(LinearAllocatorTest, OversizedRequestIsOverflowAllocation)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    char* p = static_cast<char*>(job.Allocate(300 * 1024, 16));
    ASSERT_NE(p, nullptr);
    uint64_t tag = ThreadsafeLinearAllocator::GetTag(p);
    EXPECT_NE(tag & ThreadsafeLinearAllocator::kOverflowBit, 0u);
    EXPECT_TRUE(job.Contains(p));
    std::memset(p, 1, 300 * 1024);
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
    // Counted after the allocation, so the difference of one comes from Deallocate alone.
    int before = overflow->GetNumberOfAllocations();
    job.Deallocate(p);
    EXPECT_EQ(overflow->GetNumberOfAllocations(), before - 1);
}

TEST_F(LinearAllocatorTest, DoubleFreeIsReported)
{
    void* p = job.Allocate(32, 16);
    job.Deallocate(p);
    // The first free leaves the freed magic in the tag; the second must only report the piece.
    EXPECT_EQ(Magic(p), ThreadsafeLinearAllocator::kFreedMagic);
    testing::internal::CaptureStdout();
    job.Deallocate(p);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"), std::string::npos);
#if !VORLA_USE_SYSTEM_ALLOCATOR
    // An overflow allocation freed twice belongs to nobody the second time:
    // reported as well, and never handed to the system heap.
    void* large = job.Allocate(300 * 1024, 16);
    job.Deallocate(large);
    testing::internal::CaptureStdout();
    job.Deallocate(large);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Invalid memory pointer was detected"), std::string::npos);
#endif
}

TEST_F(LinearAllocatorTest, AllocationOlderThanFourFramesIsReportedOnce)
{
    const std::string leak = "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak";
    job.FrameMaintenance(false);
    job.FrameMaintenance(false); // frame index 2
    void* p = job.Allocate(64, 16);
    EXPECT_EQ(ThreadsafeLinearAllocator::GetTag(p) >> 60, 2u);
    testing::internal::CaptureStdout();
    // The index moves from 2 to 3, 0 and 1, so p is not yet due. The fourth call returns to 2 and
    // reports it.
    for (int i = 0; i < 3; ++i)
        job.FrameMaintenance(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find(leak), std::string::npos);
    testing::internal::CaptureStdout();
    job.FrameMaintenance(false); // back at index 2
    EXPECT_NE(testing::internal::GetCapturedStdout().find(leak), std::string::npos);
    testing::internal::CaptureStdout();
    // p is still live when the index reaches 2 again, but it was already reported, so this round
    // must stay silent.
    for (int i = 0; i < 4; ++i)
        job.FrameMaintenance(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find(leak), std::string::npos);
    // At shut-down a live allocation is a leak.
    testing::internal::CaptureStdout();
    job.FrameMaintenance(true);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance"), std::string::npos);
    job.Deallocate(p);
}

// A reported block freed late must not hide the next leak of its frame.
TEST_F(LinearAllocatorTest, ABlockFreedAfterItsLeakReportLeavesTheNextLeakReported)
{
    const std::string leak = "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak";
    void* first = job.Allocate(64, 16); // frame index 0
    testing::internal::CaptureStdout();
    for (int i = 0; i < 4; ++i)
        job.FrameMaintenance(false);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(leak), std::string::npos);
    job.Deallocate(first);
    void* second = job.Allocate(64, 16); // frame index 0 again
    EXPECT_EQ(ThreadsafeLinearAllocator::GetTag(second) >> 60, 0u);
    // A fresh capture, so the report for first cannot satisfy the check for second.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 4; ++i)
        job.FrameMaintenance(false);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(leak), std::string::npos);
    job.Deallocate(second);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 4; ++i)
        job.FrameMaintenance(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find(leak), std::string::npos);
}

TEST_F(LinearAllocatorTest, ReallocateKeepsOrMovesContents)
{
    char* p = static_cast<char*>(job.Allocate(100, 16));
    std::memset(p, 0x44, 100);
    EXPECT_EQ(job.Reallocate(p, 50, 16), p);
    EXPECT_EQ(job.GetPtrSize(p), 100u); // the recorded size stays
    // Growing moves the contents and frees the old piece: q[99] is the last of the 100 old bytes,
    // and p's tag then shows the freed magic.
    char* q = static_cast<char*>(job.Reallocate(p, 1000, 16));
    ASSERT_NE(q, p);
    EXPECT_EQ(q[99], 0x44);
    EXPECT_EQ(Magic(p), ThreadsafeLinearAllocator::kFreedMagic);
    job.Deallocate(q);
}

TEST_F(LinearAllocatorTest, ManyThreadsAllocateAndFreeConcurrently)
{
    // Each thread has its own generator and list, so job is the only state they share. Up to 3 *
    // 50 * 3000 = 450000 bytes can be live at once, more than one block holds.
    auto work = [this](unsigned seed) {
        std::mt19937 rng(seed);
        std::vector<std::pair<unsigned char*, size_t>> live;
        for (int i = 0; i < 30000; ++i)
        {
            if (live.size() < 50 && rng() % 2)
            {
                size_t size = 1 + rng() % 3000;
                unsigned char* p = static_cast<unsigned char*>(job.Allocate(size, 16));
                ASSERT_NE(p, nullptr);
                // The fill value follows from the size: 300 & 0xFF = 44, so byte 299 must still
                // read 44 at the free. A write by another thread into this piece would usually
                // break that.
                std::memset(p, int(size & 0xFF), size);
                live.push_back({p, size});
            }
            else if (!live.empty())
            {
                size_t k = rng() % live.size();
                ASSERT_EQ(live[k].first[live[k].second - 1], live[k].second & 0xFF);
                job.Deallocate(live[k].first);
                live[k] = live.back();
                live.pop_back();
            }
        }
        for (auto& l : live)
            job.Deallocate(l.first);
    };
    std::thread a(work, 1u), b(work, 2u), c(work, 3u);
    a.join();
    b.join();
    c.join();
    // Read after the joins, so the total is final. An ASSERT that fails inside work ends only that
    // thread's lambda and leaves its live pieces counted here.
    EXPECT_EQ(job.GetAllocatedMemorySize(), 0u);
}
