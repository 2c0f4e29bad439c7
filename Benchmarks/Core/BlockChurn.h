#pragma once
// The churn of the allocator benchmarks: a fixed set of live blocks; each
// step frees the block of one slot and puts a new one in its place. The
// tests run the same steps to check that each block is freed exactly once.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <utility>
#include <vector>

namespace BlockChurn
{
constexpr int kLiveBlocks = 1024;
constexpr int kPatternLength = 8192;

struct Pattern
{
    std::vector<size_t> sizes;
    std::vector<int> slots;
};

// 70 % 16-256 B, 25 % 257 B-4 KiB, 5 % 4-64 KiB.
inline Pattern MakeMixedPattern(unsigned seed)
{
    std::mt19937 rng(seed);
    Pattern p;
    for (int i = 0; i < kPatternLength; ++i)
    {
        unsigned pick = rng() % 100;
        size_t size;
        if (pick < 70)
            size = 16 + rng() % (256 - 16 + 1);
        else if (pick < 95)
            size = 257 + rng() % (4096 - 257 + 1);
        else
            size = 4097 + rng() % (65536 - 4097 + 1);
        p.sizes.push_back(size);
        p.slots.push_back(int(rng() % kLiveBlocks));
    }
    return p;
}

inline Pattern MakeSmallPattern(unsigned seed)
{
    std::mt19937 rng(seed);
    Pattern p;
    for (int i = 0; i < kPatternLength; ++i)
    {
        p.sizes.push_back(16 + rng() % (256 - 16 + 1));
        p.slots.push_back(int(rng() % kLiveBlocks));
    }
    return p;
}

// Heap: static void* Alloc(size_t) and static void Free(void*).
template<class Heap>
struct Blocks
{
    explicit Blocks(const Pattern& p)
        : pattern(p)
        , live(kLiveBlocks, nullptr)
    {
        for (int i = 0; i < kLiveBlocks; ++i)
            live[i] = Heap::Alloc(pattern.sizes[i]);
    }

    void Step()
    {
        int slot = pattern.slots[step];
        Heap::Free(live[slot]);
        void* block = Heap::Alloc(pattern.sizes[step]);
        // Input only: GCC 12 loses the write-back of the in/out operand that
        // DoNotOptimize(T&) uses, and the slot kept the block just freed.
        benchmark::DoNotOptimize(std::as_const(block));
        live[slot] = block;
        step = (step + 1) & (kPatternLength - 1);
    }

    void FreeAll()
    {
        for (void*& p : live)
        {
            Heap::Free(p);
            p = nullptr;
        }
    }

    const Pattern& pattern;
    std::vector<void*> live;
    int step = 0;
};
} // namespace BlockChurn
