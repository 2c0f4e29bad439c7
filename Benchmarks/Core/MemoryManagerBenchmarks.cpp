// Labelled allocation through the memory manager against the system heap
// under it (BM_Malloc_*) and the C library's heap (BM_LibcMalloc_*), on the
// same size mix and churn pattern.
#include "Benchmarks/Core/BlockChurn.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

// The C library's own entry points: its heap stays measurable whatever the
// engine's default allocators sit on.
extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* p);

namespace
{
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
void Churn(benchmark::State& state, BlockChurn::Pattern (*make)(unsigned))
{
    benchmark::DoNotOptimize(g_ManagerStarted);
    BlockChurn::Pattern pattern = make(1000u + unsigned(state.thread_index()));
    BlockChurn::Blocks<Heap> blocks(pattern);
    for (auto _ : state)
        blocks.Step();
    blocks.FreeAll();
    state.SetItemsProcessed(state.iterations());
}

void BM_MemoryManager_Mixed(benchmark::State& state) { Churn<ManagerHeap>(state, BlockChurn::MakeMixedPattern); }
void BM_Malloc_Mixed(benchmark::State& state) { Churn<SystemHeap>(state, BlockChurn::MakeMixedPattern); }
void BM_MemoryManager_Small(benchmark::State& state) { Churn<ManagerHeap>(state, BlockChurn::MakeSmallPattern); }
void BM_Malloc_Small(benchmark::State& state) { Churn<SystemHeap>(state, BlockChurn::MakeSmallPattern); }
void BM_MemoryManager_SmallUnlabelledFree(benchmark::State& state) { Churn<UnlabelledFreeHeap>(state, BlockChurn::MakeSmallPattern); }
void BM_LibcMalloc_Mixed(benchmark::State& state) { Churn<LibcHeap>(state, BlockChurn::MakeMixedPattern); }
void BM_LibcMalloc_Small(benchmark::State& state) { Churn<LibcHeap>(state, BlockChurn::MakeSmallPattern); }
} // namespace

BENCHMARK(BM_MemoryManager_Mixed)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_Malloc_Mixed)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_MemoryManager_Small)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_Malloc_Small)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_MemoryManager_SmallUnlabelledFree)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_LibcMalloc_Mixed)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_LibcMalloc_Small)->Threads(1)->Threads(4)->UseRealTime();
