// Per-object light lists of 2000 nodes and 32 point lights in jobs against
// the same tests, keys and sort in one plain loop.
#include "Runtime/Camera/ForwardLightSetup.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/PerObjectLightCulling.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/JobQueue.h"

#include "Benchmarks/Support/JobWorkers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Builds per-object light lists in two ways over one scene, a flat field of nodes under rows of
// point lights, made on first use. The job version calls CullAllPerObjectLights and waits on its
// fence. The plain version tests the node and light pairs in nested loops, gives the survivors a
// sort value and sorts each node's run. Both publish the number of pairs kept as a counter, so a
// difference in the results shows beside the timings.
constexpr int kNodes = 2000;
constexpr int kLights = 32;

struct Scene
{
    RenderNodeQueue queue{kMemTempJobAlloc};
    ActiveLights lights;
    // One data object serves all the lights; each light that points to it takes its own reference
    // below.
    SharedLightData* data = VORLA_NEW(SharedLightData, kMemRenderer)(kMemRenderer);

    Scene()
    {
        for (int i = 0; i < kNodes; ++i)
        {
            RenderNode node;
            std::memset(&node, 0, sizeof(node));
            // Fills 40 rows of 50 nodes, one unit apart: node 123 has column 23 and row 2, so it
            // sits at (-2, -18, 0).
            const Vector3f centre(float(i % 50) - 25.0f, float(i / 50 % 40) - 20.0f, 0);
            node.worldMatrix.SetTranslate(centre);
            // Both boxes have half extents of 0.5; the world box is the local one moved to the
            // node's centre.
            node.worldAABB = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
            node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
            node.transformType = kNoScaleTransform;
            node.lightmapIndex = node.realtimeLightmapIndex = 0xFFFF;
            queue.GetNodes().push_back(node);
        }
        for (int l = 0; l < kLights; ++l)
        {
            ActiveLight light;
            data->AddRef();
            light.lightData = data;
            light.type = kLightPoint;
            light.cullingMask = 0xFFFFFFFFu;
            // Four rows of eight lights, x from -21 to 21 in steps of 6 and y from -15 to 15 in
            // steps of 10. The range of 8 exceeds the step in x, so neighbouring lights overlap
            // and nodes between them can collect several.
            light.position = Vector3f(float(l % 8) * 6.0f - 21.0f, float(l / 8) * 10.0f - 15.0f, 1.0f);
            light.range = 8.0f;
            light.boundingSphere = Vector4f(light.position.x, light.position.y, light.position.z, light.range);
            // Rises from 1.00 to 1.31, so lights equally far from a node and within reach tend to
            // get different sort values.
            light.importance = 1.0f + 0.01f * float(l);
            lights.lights.push_back(light);
        }
        lights.numOnscreenPoint = kLights;
    }
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void BM_CullAllPerObjectLights_2000x32(benchmark::State& state)
{
    const BenchmarkJobWorkers workers(int(state.range(0)), "Light Jobs", "Light Worker");
    Scene& scene = GetScene();
    size_t pairs = 0;
    for (auto _ : state)
    {
        PerObjectLightCullingOutput output;
        CullAllPerObjectLights(1, scene.queue, scene.lights, output);
        // The jobs may still be filling the output until the fence completes, so nothing may read
        // the list before this.
        CompleteFenceInternal(output.fence);
        pairs = output.lights.size();
        benchmark::DoNotOptimize(output.lights.data());
    }
    state.counters["pairs"] = double(pairs);
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}
// Wall-clock time, because CPU time of the calling thread would leave out work done on the
// workers.
BENCHMARK(BM_CullAllPerObjectLights_2000x32)->Arg(0)->Arg(4)->ArgName("workers")->UseRealTime();

void BM_PlainPerObjectLightLoop_2000x32(benchmark::State& state)
{
    Scene& scene = GetScene();
    std::vector<CulledLight> lights;
    std::vector<uint32_t> offsets(kNodes + 1);
    for (auto _ : state)
    {
        lights.clear();
        for (int n = 0; n < kNodes; ++n)
        {
            const RenderNode& node = scene.queue.GetNode(n);
            const size_t start = lights.size();
            for (int l = 0; l < kLights; ++l)
            {
                const ActiveLight& light = scene.lights.lights[size_t(l)];
                // The masks have every bit set, so this rejects nothing here, though its cost
                // stays in the figure.
                if ((light.cullingMask & (1u << node.layer)) == 0)
                    continue;
                const Sphere sphere(light.position, light.range);
                // The world box test comes first, and the transformed test is skipped for pairs it
                // has already rejected.
                if (!IntersectAABBSphere(node.worldAABB, sphere) ||
                    !IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, TransformType(node.transformType),
                                                    sphere))
                    continue;
                const float d2 = SqrMagnitude(node.worldAABB.m_Center - light.position);
                lights.push_back(CulledLight{l, light.importance * LightAttenuateApprox(d2, light.range * light.range) +
                                                    GetRenderModeSortBias(int(light.renderMode))});
            }
            // Sorts only the run this node added, highest value first; the runs before start keep
            // their place.
            std::sort(lights.begin() + std::ptrdiff_t(start), lights.end(),
                      [](const CulledLight& a, const CulledLight& b) { return a.sortValue > b.sortValue; });
            // The low 31 bits hold where the run starts and the top bit says whether it has
            // lights: a run at 5 stores 0x80000005, an empty one just 5.
            offsets[size_t(n)] = uint32_t(start) | (lights.size() > start ? 0x80000000u : 0u);
        }
        // The extra last entry closes the final run, so a run's length is the next start minus its
        // own.
        offsets[kNodes] = uint32_t(lights.size());
        benchmark::DoNotOptimize(lights.data());
        benchmark::DoNotOptimize(offsets.data());
    }
    state.counters["pairs"] = double(lights.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}
BENCHMARK(BM_PlainPerObjectLightLoop_2000x32)->UseRealTime();
} // namespace
