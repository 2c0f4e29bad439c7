/*
 * Checks a TLSF heap laid over a memory area that the caller supplies. Each test builds its own
 * area, allocates and frees in it, then judges the result by the heap's consistency check, by a
 * walk that lists the blocks, or by both. Neighbouring free blocks merge, so a heap with
 * everything freed walks as one free block, which several tests use as their last check.
 */
#include "Runtime/Allocator/tlsf/tlsf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Owns the 16-byte aligned area and frees it whole, so tests may end with blocks still allocated.
// memory is declared before tlsf because members are initialised in declaration order and
// tlsf_create needs the finished pointer.
struct Heap
{
    explicit Heap(size_t bytes) : memory(static_cast<char*>(std::aligned_alloc(16, bytes))), size(bytes), tlsf(tlsf_create(memory, bytes)) {}
    ~Heap() { std::free(memory); }
    char* memory;
    size_t size;
    tlsf_t tlsf;
};

struct WalkRecord
{
    void* ptr;
    size_t size;
    bool used;
};

void Record(void* ptr, size_t size, int used, void* user)
{
    static_cast<std::vector<WalkRecord>*>(user)->push_back({ptr, size, used != 0});
}

std::vector<WalkRecord> Walk(tlsf_t t)
{
    std::vector<WalkRecord> blocks;
    tlsf_walk_heap(t, Record, &blocks);
    return blocks;
}
} // namespace

TEST(TLSF, CreateRejectsTinyOrMisalignedArea)
{
    alignas(16) char small[64];
    EXPECT_EQ(tlsf_create(small, sizeof(small)), nullptr);
    Heap heap(1 << 16);
    // memory is a multiple of 16, so memory + 8 is not. The refused area lies inside the live
    // heap, and the check below shows that heap is still sound.
    EXPECT_EQ(tlsf_create(heap.memory + 8, heap.size - 8), nullptr);
    ASSERT_NE(heap.tlsf, nullptr);
    EXPECT_EQ(tlsf_check_heap(heap.tlsf), 0);
}

TEST(TLSF, NeighbouringFreeBlocksCoalesce)
{
    Heap heap(1 << 16);
    void* a = tlsf_malloc(heap.tlsf, 100);
    void* b = tlsf_malloc(heap.tlsf, 100);
    void* c = tlsf_malloc(heap.tlsf, 100);
    // guard stays allocated between c and the rest of the heap, so freeing c cannot merge it with
    // the free space behind.
    void* guard = tlsf_malloc(heap.tlsf, 100);
    ASSERT_TRUE(a && b && c && guard);
    size_t before = Walk(heap.tlsf).size();
    tlsf_free(heap.tlsf, a);
    tlsf_free(heap.tlsf, c);
    EXPECT_EQ(Walk(heap.tlsf).size(), before);
    // Freeing b joins a, b and c into one free block.
    tlsf_free(heap.tlsf, b);
    std::vector<WalkRecord> blocks = Walk(heap.tlsf);
    // Three entries became one, so the walk is two shorter; their payloads alone add up to 300
    // bytes.
    ASSERT_EQ(blocks.size(), before - 2);
    EXPECT_EQ(blocks[0].ptr, a);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_GE(blocks[0].size, 300u);
    EXPECT_EQ(tlsf_check_heap(heap.tlsf), 0);
    tlsf_free(heap.tlsf, guard);
    blocks = Walk(heap.tlsf);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_FALSE(blocks[0].used);
}

TEST(TLSF, RandomChurnKeepsHeapSoundAndWalkSeesEveryBlock)
{
    Heap heap(1 << 20);
    std::mt19937 rng(1234);
    std::vector<std::pair<void*, size_t>> live;
    for (int step = 0; step < 20000; ++step)
    {
        // An empty list always takes this branch, so the other one never computes a remainder by
        // zero. At 200 live blocks only the other branch runs.
        if (live.size() < 200 && (rng() % 3 != 0 || live.empty()))
        {
            size_t size = 1 + rng() % 3000;
            size_t align = size_t(16) << (rng() % 4);
            void* p = tlsf_memalign(heap.tlsf, align, size);
            if (p == nullptr)
                continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
            ASSERT_GE(tlsf_block_size(p), size);
            // Filling the whole requested size would damage the next header if the block were too
            // short, which the check every 1000 steps can notice.
            std::memset(p, int(step & 0xFF), size);
            live.push_back({p, size});
        }
        else
        {
            size_t i = rng() % live.size();
            if (rng() % 4 == 0)
            {
                size_t size = 1 + rng() % 5000;
                // On null the old block stays allocated, so its entry in live is kept and freed
                // later.
                void* q = tlsf_realloc_align(heap.tlsf, live[i].first, 16, size);
                if (q)
                    live[i] = {q, size};
            }
            else
            {
                tlsf_free(heap.tlsf, live[i].first);
                live[i] = live.back();
                live.pop_back();
            }
        }
        if (step % 1000 == 0)
        {
            ASSERT_EQ(tlsf_check_heap(heap.tlsf), 0) << "step " << step;
        }
    }
    EXPECT_EQ(tlsf_check_heap(heap.tlsf), 0);
    std::vector<WalkRecord> blocks = Walk(heap.tlsf);
    size_t used = 0;
    for (const WalkRecord& b : blocks)
    {
        if (!b.used)
            continue;
        ++used;
        bool found = false;
        for (auto& l : live)
            found |= l.first == b.ptr;
        EXPECT_TRUE(found);
    }
    // Each used block was looked up in live; equal counts then also rule out a live block the walk
    // missed.
    EXPECT_EQ(used, live.size());
    for (auto& l : live)
        tlsf_free(heap.tlsf, l.first);
    EXPECT_EQ(Walk(heap.tlsf).size(), 1u);
}

TEST(TLSF, CheckHeapFailsOnCorruptedHeader)
{
    Heap heap(1 << 16);
    void* a = tlsf_malloc(heap.tlsf, 64);
    void* b = tlsf_malloc(heap.tlsf, 64);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(tlsf_check_heap(heap.tlsf), 0);
    // The size word lies in the 8 bytes before the user pointer. It is saved because the last
    // check needs the header exactly as it was.
    size_t* sizeWord = reinterpret_cast<size_t*>(static_cast<char*>(b) - 8);
    size_t saved = *sizeWord;
    *sizeWord = saved + 4096; // block claims to reach into its neighbours
    EXPECT_GT(tlsf_check_heap(heap.tlsf), 0);
    *sizeWord = 0x12345; // not even a block size
    EXPECT_GT(tlsf_check_heap(heap.tlsf), 0);
    *sizeWord = saved;
    EXPECT_EQ(tlsf_check_heap(heap.tlsf), 0);
}

TEST(TLSF, MemalignHonoursAlignment)
{
    Heap heap(1 << 20);
    for (size_t align : {16u, 32u, 64u, 256u, 4096u, 65536u})
    {
        void* p = tlsf_memalign(heap.tlsf, align, 24);
        ASSERT_NE(p, nullptr) << align;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u) << align;
    }
    EXPECT_EQ(tlsf_check_heap(heap.tlsf), 0);
    EXPECT_EQ(tlsf_memalign(heap.tlsf, 24, 16), nullptr); // not a power of two
}

TEST(TLSF, ReallocGrowsInPlaceWhenNextBlockIsFree)
{
    Heap heap(1 << 16);
    void* a = tlsf_malloc(heap.tlsf, 64);
    void* b = tlsf_malloc(heap.tlsf, 512);
    void* c = tlsf_malloc(heap.tlsf, 64);
    ASSERT_TRUE(a && b && c);
    std::memset(a, 0x5A, 64);
    tlsf_free(heap.tlsf, b);
    // a's 64 bytes and b's freed 512 give at least 576, enough for 400 without a move. The used c
    // ends that room, so the later request for 2000 has to move.
    void* grown = tlsf_realloc_align(heap.tlsf, a, 16, 400);
    EXPECT_EQ(grown, a);
    EXPECT_GE(tlsf_block_size(grown), 400u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(static_cast<unsigned char*>(grown)[i], 0x5A);
    EXPECT_EQ(tlsf_check_heap(heap.tlsf), 0);
    // No room behind c's neighbour: the block moves and keeps its bytes.
    std::memset(c, 0x33, 64);
    void* moved = tlsf_realloc_align(heap.tlsf, grown, 16, 2000);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    EXPECT_EQ(static_cast<unsigned char*>(moved)[63], 0x5A);
    // Too large for the heap: null and the old block is kept.
    EXPECT_EQ(tlsf_realloc_align(heap.tlsf, c, 16, 1 << 20), nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(c)[0], 0x33);
    EXPECT_EQ(tlsf_check_heap(heap.tlsf), 0);
}

TEST(TLSF, ExhaustedHeapReturnsNull)
{
    Heap heap(1 << 14);
    std::vector<void*> blocks;
    while (void* p = tlsf_malloc(heap.tlsf, 256))
        blocks.push_back(p);
    // Keeps a loop that stops at once from passing; at most 16384 / 256 = 64 blocks could fit.
    EXPECT_GT(blocks.size(), 20u);
    EXPECT_EQ(tlsf_malloc(heap.tlsf, 1 << 20), nullptr);
    for (void* p : blocks)
        tlsf_free(heap.tlsf, p);
    EXPECT_EQ(tlsf_check_heap(heap.tlsf), 0);
    EXPECT_EQ(Walk(heap.tlsf).size(), 1u);
}
