// One 1 MiB file-chunk block taken, filled page by page as a read would, and
// given back: through the video buffer pool against the system allocator
// under the memory manager (the anchor).
#include "Modules/Video/Public/VideoBufferManager.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace
{
const uint32_t kChunk = 1024 * 1024;
const size_t kPage = 4096;

void TouchPages(char* block)
{
    for (size_t offset = 0; offset < kChunk; offset += kPage)
        block[offset] = char(offset >> 12);
    benchmark::DoNotOptimize(block);
    benchmark::ClobberMemory();
}

void BM_VideoBufferManager_1MiB(benchmark::State& state)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    for (auto _ : state)
    {
        char* block = static_cast<char*>(VideoBufferManager::Checkout(kChunk));
        TouchPages(block);
        VideoBufferManager::Checkin(block, kChunk);
    }
}
BENCHMARK(BM_VideoBufferManager_1MiB);

void BM_Malloc_1MiB(benchmark::State& state)
{
    for (auto _ : state)
    {
        char* block = static_cast<char*>(LowLevelAllocator::Malloc(kChunk));
        TouchPages(block);
        LowLevelAllocator::Free(block);
    }
}
BENCHMARK(BM_Malloc_1MiB);
} // namespace
