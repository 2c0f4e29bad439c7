/*
 * Exercises two block sources: a pool that cuts equal blocks from larger bubbles, and a page
 * allocator with a fixed cap that several threads share through their own cursors. Both are built
 * after the manager is started, as their memory comes from its labels.
 */
#include "Runtime/Allocator/MemoryPool.h"

#include "Runtime/Allocator/AtomicPageAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

TEST(MemoryPool, BlockAndBubbleSizesAreRounded)
{
    MemoryManager::StaticInitialize();
    MemoryPool pool(kMemPoolAlloc, false, "test", 5, 5000, 16);
    // A block of 5 bytes becomes 8 and a bubble of 5000 becomes 8192, so one bubble holds 8192 / 8
    // = 1024 blocks.
    EXPECT_EQ(pool.GetBlockSize(), 8u);
    EXPECT_EQ(pool.GetBubbleSize(), 8192u);
    EXPECT_EQ(pool.GetBlocksPerBubble(), 1024u);
}

TEST(MemoryPool, BlocksComeFromBubblesAndAreReused)
{
    MemoryManager::StaticInitialize();
    MemoryPool pool(kMemPoolAlloc, false, "test", 64, 4096, 16);
    std::set<void*> seen;
    std::vector<void*> blocks;
    // A bubble holds 4096 / 64 = 64 blocks, so ten more force a second one.
    for (int i = 0; i < 64 + 10; ++i)
    {
        void* p = pool.Allocate();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(seen.insert(p).second);
        blocks.push_back(p);
    }
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    // Blocks of one bubble follow in address order.
    EXPECT_EQ(static_cast<char*>(blocks[1]) - static_cast<char*>(blocks[0]), 64);
    pool.Deallocate(blocks[5]);
    // The block freed last is handed out again before untouched ones of the second bubble.
    EXPECT_EQ(pool.Allocate(), blocks[5]);
    pool.Deallocate(nullptr);

    testing::internal::CaptureStdout();
    EXPECT_EQ(pool.Allocate(65), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("requested larger amount than block size! requested: 65, blocksize: 64"), std::string::npos);

    // Drops the bubbles although blocks are still out, so every pointer collected above is dead
    // from here. The pool itself stays usable.
    pool.DeallocateAll();
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_NE(pool.Allocate(), nullptr);
}

TEST(AtomicPageAllocator, PagesAreAlignedAndCapped)
{
    MemoryManager::StaticInitialize();
    AtomicPageAllocator pages("RenderNodes", kMemDefault);
    // The cursor fetches its first page on construction, which is why the count is 2 after one
    // further page.
    PerThreadPageAllocator cursor(pages);
    ASSERT_NE(cursor.m_Page, nullptr);
    EXPECT_EQ(cursor.m_PageSize, 32768u);
    EXPECT_EQ(cursor.m_Used, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cursor.m_Page) % 64, 0u);
    cursor.m_Used = 100;
    cursor.AcquireNewPage(1024);
    EXPECT_EQ(cursor.m_Used, 0u);
    EXPECT_EQ(cursor.m_PageSize, 1024u);
    EXPECT_EQ(pages.GetPageCount(), 2);

    auto take = [&pages] {
        for (int i = 0; i < 3000; ++i)
            pages.AllocatePage(16);
    };
    std::thread a(take), b(take);
    a.join();
    b.join();
    // Uses up what the cursor and the two threads left of the cap. The cap counts pages, not
    // bytes: 16-byte pages exhaust it too.
    for (int i = pages.GetPageCount(); i < AtomicPageAllocator::kMaxPages; ++i)
        ASSERT_NE(pages.AllocatePage(16), nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(pages.AllocatePage(16), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("RenderNodes Page Allocator out of memory. Maximum allowed memory: 256.0 MB"), std::string::npos);
    // Returns the whole cap, so allocation works again after a refusal.
    pages.Clear();
    EXPECT_EQ(pages.GetPageCount(), 0);
    EXPECT_NE(pages.AllocatePage(16), nullptr);
}
