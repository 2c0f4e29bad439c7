// The job-parallel dynamic cull of 10 000 nodes (half inside the frustum)
// against the same node tests and plane test in one plain loop.
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Jobs/JobQueue.h"

#include "Benchmarks/Support/JobWorkers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kNodes = 10000;
// Culling only tests renderers for null.
BaseRenderer* const kRenderer = reinterpret_cast<BaseRenderer*>(uintptr_t(16));

struct Scene
{
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    SceneCullingParameters parameters;

    Scene()
    {
        for (int i = 0; i < kNodes; ++i)
        {
            SceneNode node;
            node.renderer = kRenderer;
            node.layer = uint8_t(i % 8);
            nodes.push_back(node);
            // Even nodes inside the box [-10, 10]^3, odd ones outside it.
            const float x = float(i % 97) * 0.2f - 9.5f;
            bounds.push_back(AABB(Vector3f(i % 2 == 0 ? x : x + 40.0f, float(i % 13) - 6.0f, 0), Vector3f(0.2f, 0.2f, 0.2f)));
        }
        const Plane planes[6] = {Plane(Vector3f(1, 0, 0), 10),  Plane(Vector3f(-1, 0, 0), 10), Plane(Vector3f(0, 1, 0), 10),
                                 Plane(Vector3f(0, -1, 0), 10), Plane(Vector3f(0, 0, 1), 10),  Plane(Vector3f(0, 0, -1), 10)};
        CalculateCustomCullingParameters(parameters, LODParameters{}, 0xFFFFFFFFu, planes, 6);
        parameters.renderers[kDynamicRenderers] = RendererCullData{bounds.data(), nodes.data(), nodes.size()};
    }
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void BM_CullDynamicScene_10k(benchmark::State& state)
{
    // No workers: no job queue (a queue has at least one worker).
    const BenchmarkJobWorkers workers(int(state.range(0)), "Cull Jobs", "Cull Worker");
    Scene& scene = GetScene();
    CullingOutput output;
    CreateCullingOutput(scene.parameters.renderers, output);
    size_t visible = 0;
    for (auto _ : state)
    {
        JobFence fence, none;
        CullDynamicScene(fence, none, scene.parameters, output);
        CompleteFenceInternal(fence);
        visible = output.visible[kDynamicRenderers].size;
        benchmark::DoNotOptimize(visible);
    }
    DestroyCullingOutput(output);
    state.counters["visible"] = double(visible);
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}
BENCHMARK(BM_CullDynamicScene_10k)->Arg(0)->Arg(4)->ArgName("workers")->UseRealTime();

void BM_PlainCullLoop_10k(benchmark::State& state)
{
    Scene& scene = GetScene();
    std::vector<int> indices(kNodes);
    size_t visible = 0;
    for (auto _ : state)
    {
        visible = 0;
        for (int i = 0; i < kNodes; ++i)
        {
            const SceneNode& node = scene.nodes[size_t(i)];
            if (node.GetShadowCastingMode() == kShadowCastingShadowsOnly || !IsNodeVisible(node, scene.bounds[size_t(i)], scene.parameters))
                continue;
            const AABB& box = scene.bounds[size_t(i)];
            bool inside = true;
            for (int p = 0; p < scene.parameters.cullingPlaneCount && inside; ++p)
            {
                const Plane& plane = scene.parameters.cullingPlanes[p];
                const Vector3f& c = box.m_Center;
                const Vector3f& e = box.m_Extent;
                const float radius = std::abs(plane.normal.x) * e.x + std::abs(plane.normal.y) * e.y + std::abs(plane.normal.z) * e.z;
                inside = plane.GetDistanceToPoint(c) + radius >= 0.0f;
            }
            if (inside)
                indices[visible++] = i;
        }
        benchmark::DoNotOptimize(indices.data());
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = double(visible);
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}
BENCHMARK(BM_PlainCullLoop_10k)->UseRealTime();
} // namespace
