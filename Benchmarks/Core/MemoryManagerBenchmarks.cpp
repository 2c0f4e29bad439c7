// Labelled allocation through the memory manager against the system heap
// under it (BM_Malloc_*) and the C library's heap (BM_LibcMalloc_*), on the
// same size mix and churn pattern.
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

// The C library's own entry points: its heap stays measurable whatever the
// engine's default allocators sit on.
extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* p);

namespace
{
constexpr int kLiveBlocks = 1024;
constexpr int kPatternLength = 8192;

struct Pattern
{
    std::vector<size_t> sizes;
    std::vector<int> slots;
};

// 70 % 16-256 B, 25 % 257 B-4 KiB, 5 % 4-64 KiB.
Pattern MakeMixedPattern(unsigned seed)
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

Pattern MakeSmallPattern(unsigned seed)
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

struct ManagerHeap
{
    static void* Alloc(size_t size) { return malloc_internal(size, kDefaultMemoryAlignment, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__); }
    static void Free(void* p) { free_alloc_internal(p, kMemDefault); }
};

// Blocks of a label whose allocator comes sixth in the manager's list, freed
// without their label: every allocator before it is asked whether it owns
// the block (the owner lookup).
struct UnlabelledFreeHeap
{
    static void* Alloc(size_t size) { return malloc_internal(size, kDefaultMemoryAlignment, kMemTexture, kAllocateOptionNone, __FILE__, __LINE__); }
    static void Free(void* p) { GetMemoryManager().Deallocate(p); }
};

// The system allocator under the default allocator (mimalloc when linked).
struct SystemHeap
{
    static void* Alloc(size_t size) { return LowLevelAllocator::Malloc(size); }
    static void Free(void* p) { LowLevelAllocator::Free(p); }
};

struct LibcHeap
{
    static void* Alloc(size_t size) { return __libc_malloc(size); }
    static void Free(void* p) { __libc_free(p); }
};

// The benchmark threads are not the main thread: start the manager before main.
const bool g_ManagerStarted = (MemoryManager::StaticInitialize(), true);

template<class Heap>
void Churn(benchmark::State& state, Pattern (*make)(unsigned))
{
    benchmark::DoNotOptimize(g_ManagerStarted);
    Pattern pattern = make(1000u + unsigned(state.thread_index()));
    std::vector<void*> live(kLiveBlocks, nullptr);
    for (int i = 0; i < kLiveBlocks; ++i)
        live[i] = Heap::Alloc(pattern.sizes[i]);
    int step = 0;
    for (auto _ : state)
    {
        int slot = pattern.slots[step];
        Heap::Free(live[slot]);
        live[slot] = Heap::Alloc(pattern.sizes[step]);
        benchmark::DoNotOptimize(live[slot]);
        step = (step + 1) & (kPatternLength - 1);
    }
    for (void* p : live)
        Heap::Free(p);
    state.SetItemsProcessed(state.iterations());
}

void BM_MemoryManager_Mixed(benchmark::State& state) { Churn<ManagerHeap>(state, MakeMixedPattern); }
void BM_Malloc_Mixed(benchmark::State& state) { Churn<SystemHeap>(state, MakeMixedPattern); }
void BM_MemoryManager_Small(benchmark::State& state) { Churn<ManagerHeap>(state, MakeSmallPattern); }
void BM_Malloc_Small(benchmark::State& state) { Churn<SystemHeap>(state, MakeSmallPattern); }
void BM_MemoryManager_SmallUnlabelledFree(benchmark::State& state) { Churn<UnlabelledFreeHeap>(state, MakeSmallPattern); }
void BM_LibcMalloc_Mixed(benchmark::State& state) { Churn<LibcHeap>(state, MakeMixedPattern); }
void BM_LibcMalloc_Small(benchmark::State& state) { Churn<LibcHeap>(state, MakeSmallPattern); }
} // namespace

BENCHMARK(BM_MemoryManager_Mixed)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_Malloc_Mixed)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_MemoryManager_Small)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_Malloc_Small)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_MemoryManager_SmallUnlabelledFree)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_LibcMalloc_Mixed)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_LibcMalloc_Small)->Threads(1)->Threads(4)->UseRealTime();
