// The forward loop's sort of 10 000 opaque pass records with random keys:
// the engine's quicksort against std::sort under the same comparator.
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/QSortInternal.h"
#include "Runtime/Camera/RenderNodeQueue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Sorts copies of one random record set with two algorithms under one comparator. Records fills
// the queue's nodes, then a render loop with one object per node, then the input records, which
// name their objects by index. The comparator holds a pointer to that loop, so the loop must
// outlive the sorts; the static instance behind Shared() sees to it.
constexpr int kRecords = 10000;
constexpr int kNodes = 2500;

struct Records
{
    RenderNodeQueue queue{kMemTempAlloc};
    RenderLoopContext context{kMemTempAlloc};
    ForwardShaderRenderLoop* loop;
    std::vector<ForwardRenderPassData> input;
    ForwardShaderRenderLoop::RenderObjectSorter<true> less;

    Records()
    {
        std::mt19937 random(17);
        queue.GetNodes().resize_uninitialized(kNodes);
        for (int i = 0; i < kNodes; ++i)
        {
            RenderNode& node = queue.GetNode(i);
            // The resize left the nodes uninitialised, so each is cleared before its few fields
            // are set.
            std::memset(&node, 0, sizeof(node));
            node.lightmapIndex = uint16_t(0xFFFE + random() % 2);
            node.realtimeLightmapIndex = 0xFFFF;
            node.meshUniqueIndex = int32_t(random() % 64);
            node.canvasSortOrder = uint16_t(random() % 4);
        }
        context.nodeQueue = &queue;
        loop = VORLA_NEW(ForwardShaderRenderLoop, kMemTempJobAlloc)(context);
        for (int i = 0; i < kNodes; ++i)
        {
            RenderObjectData record = {};
            record.nodeIndex = uint32_t(i);
            // Gives one of three queues: 2000, 2450 or 2900.
            record.renderQueue = int16_t(2000 + random() % 3 * 450);
            // One of 40 groups sits above 20 random bits, so group 3 gives keys from 0x00300000 to
            // 0x003FFFFF.
            record.materialSortKey = uint32_t(random() % 40) << 20 | uint32_t(random() & 0xFFFFF);
            record.meshSortKey = uint32_t(random());
            record.sortDistance = -float(random() % 100000) * 0.01f;
            record.globalLayeringData = 0x80008000u;
            loop->objects.push_back(record);
        }
        for (int i = 0; i < kRecords; ++i)
        {
            // 10 000 records draw from 2500 objects, about four records to an object, so the sort
            // also meets records that share one.
            const uint32_t object = uint32_t(random() % kNodes);
            // Records 0, 4, 8 and so on go without kForwardPassFirstBit being added here.
            const uint32_t key = uint32_t(random() % 2) | (i % 4 == 0 ? 0u : uint32_t(kForwardPassFirstBit));
            input.push_back(ForwardRenderPassData{nullptr, object, key});
        }
        less = ForwardShaderRenderLoop::RenderObjectSorter<true>{loop, true};
    }
    // The destructor's body runs before the members are destroyed, so the loop goes while its
    // context and queue still exist.
    ~Records() { loop->Release(); }
};

Records& Shared()
{
    static Records records;
    return records;
}

void BM_QSortInternal_ForwardPassData(benchmark::State& state)
{
    Records& records = Shared();
    std::vector<ForwardRenderPassData> data;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The sort works in place, so the random order has to be restored before each run; the
        // copy is kept off the clock.
        data = records.input;
        state.ResumeTiming();
        qsort_internal::QSort(data.begin(), data.end(), records.less);
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_QSortInternal_ForwardPassData)->Unit(benchmark::kMicrosecond);

void BM_StdSort_ForwardPassData(benchmark::State& state)
{
    Records& records = Shared();
    std::vector<ForwardRenderPassData> data;
    for (auto _ : state)
    {
        state.PauseTiming();
        data = records.input;
        state.ResumeTiming();
        std::sort(data.begin(), data.end(), records.less);
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_StdSort_ForwardPassData)->Unit(benchmark::kMicrosecond);
} // namespace
