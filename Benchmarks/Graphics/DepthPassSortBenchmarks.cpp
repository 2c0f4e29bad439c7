// The depth pass's records of 10 000 nodes: their 64-bit keys built and
// sorted by the engine's quicksort, against the same keys under std::sort.
#include "Runtime/Camera/RenderLoops/DepthPass.h"
#include "Runtime/Camera/RenderLoops/QSortInternal.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Shaders/Material.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Both benchmarks work over one scene, which is built on first use and then only read. A timed
// iteration refills a record vector through BuildKeys and sorts it with ROSorterDepthPass, so both
// figures contain the same key building and differ in the sort call. The refill also puts the
// records back in node order, so the sort does not start from its own earlier result.
constexpr int kNodes = 10000;
constexpr int kMaterials = 40;

struct Scene
{
    std::vector<RenderNode> nodes;
    std::vector<std::unique_ptr<SharedMaterialData>> materials;
    std::vector<int> nodeMaterial;
    std::vector<float> distances;

    Scene() : nodes(kNodes)
    {
        // The fixed seed gives the same nodes, materials and distances on every run.
        std::mt19937 random(23);
        for (int m = 0; m < kMaterials; ++m)
        {
            materials.push_back(std::make_unique<SharedMaterialData>(kMemTempAlloc));
            materials.back()->materialInstanceID = 2 * int(random() % 5000);
        }
        for (RenderNode& node : nodes)
        {
            // Must precede the assignments below, which it would wipe; fields they leave alone
            // enter the key as zero.
            std::memset(&node, 0, sizeof(node));
            node.meshUniqueIndex = int32_t(random() % 300);
            if (random() % 4 == 0)
                node.staticBatchInfo = {uint16_t(random() % 8), 4};
            nodeMaterial.push_back(int(random() % kMaterials));
            // Runs from -0.5 down to about -1000.49; a draw of 250 gives -0.5 - 2.5 = -3.
            distances.push_back(-0.5f - float(random() % 100000) * 0.01f);
        }
    }
};

Scene& Shared()
{
    static Scene scene;
    return scene;
}

void BuildKeys(const Scene& scene, std::vector<RODataDepthPass>& records)
{
    // Clearing keeps the capacity the callers reserved, so the pushes below do not allocate inside
    // the timed loop.
    records.clear();
    for (int i = 0; i < kNodes; ++i)
    {
        const int subShader = i % 3 == 0 ? 1 : 0;
        records.push_back(RODataDepthPass{
            MakeDepthPassSortKey(scene.nodes[size_t(i)], subShader, *scene.materials[size_t(scene.nodeMaterial[size_t(i)])],
                                 scene.distances[size_t(i)]),
            uint32_t(i), subShader, nullptr, 0});
    }
}

void BM_DepthPassKeysAndSort_10k(benchmark::State& state)
{
    const Scene& scene = Shared();
    std::vector<RODataDepthPass> records;
    records.reserve(kNodes);
    for (auto _ : state)
    {
        BuildKeys(scene, records);
        qsort_internal::QSort(records.begin(), records.end(), ROSorterDepthPass());
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_DepthPassKeysAndSort_10k)->Unit(benchmark::kMicrosecond);

void BM_DepthPassKeys_StdSort_10k(benchmark::State& state)
{
    const Scene& scene = Shared();
    std::vector<RODataDepthPass> records;
    records.reserve(kNodes);
    for (auto _ : state)
    {
        BuildKeys(scene, records);
        std::sort(records.begin(), records.end(), ROSorterDepthPass());
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_DepthPassKeys_StdSort_10k)->Unit(benchmark::kMicrosecond);
} // namespace
