// The job-parallel dynamic cull of 10 000 nodes (half inside the frustum)
// against the same node tests and plane test in one plain loop; and the
// directional shadow caster cull of the same nodes against its tests in a
// plain loop.
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/PerObjectLightCulling.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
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
            node.flags = 1u << kSceneNodeShadowCastingShift;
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

// A camera at (0, 0, 30) looking down -z over the box, a light from above
// and the side, its caster-cull planes computed once.
struct ShadowScene
{
    ShadowCullData data;
    SharedLightData* light = VORLA_NEW(SharedLightData, kMemRenderer)(kMemRenderer);
    ShadowCasterCull cull;

    ShadowScene()
    {
        Matrix4x4f view;
        view.SetTranslate(Vector3f(0, 0, -30));
        Matrix4x4f worldToClip;
        worldToClip.SetPerspective(60.0f, 1.5f, 0.3f, 60.0f);
        worldToClip *= view;
        InvertMatrix4x4_Full(worldToClip, data.clipToWorld);
        ExtractProjectionPlanes(worldToClip, data.shadowCullPlanes);
        data.cameraPosition = Vector3f(0, 0, 30);
        data.cullingMask = 0xFFFFFFFFu;
        data.sceneCullParameters = &GetScene().parameters;
        light->type = kLightDirectional;
        light->shadowType = kShadowHard;
        const Vector3f forward = Normalize(Vector3f(0.4f, -1.0f, -0.3f));
        const Vector3f right = Normalize(Cross(Vector3f(0, 1, 0), forward));
        light->localToWorld.SetPositionAndOrthoNormalBasis(Vector3f(0, 0, 0), right, Cross(forward, right), forward);
        const bool excludes[6] = {};
        CalculateShadowCasterCull(false, data.shadowCullPlanes, data.clipToWorld, data.cameraPosition, 1.0f, 1.0f,
                                  kLightDirectional, forward, cull, excludes);
        GetScene().parameters.cullShadowCasters = true;
    }
};

ShadowScene& GetShadowScene()
{
    static ShadowScene scene;
    return scene;
}

void BM_CullDirectionalShadowCasters_10k(benchmark::State& state)
{
    const BenchmarkJobWorkers workers(int(state.range(0)), "Cull Jobs", "Cull Worker");
    Scene& scene = GetScene();
    ShadowScene& shadows = GetShadowScene();
    CullResults results;
    results.shadowCullData = VORLA_NEW(ShadowCullData, kMemTempJobAlloc)(shadows.data);
    shadows.light->AddRef();
    ActiveLight active;
    active.lightData = shadows.light;
    results.activeLights.lights.push_back(active);
    size_t casters = 0;
    for (auto _ : state)
    {
        for (ShadowedLight& light : results.shadowedLights)
            DestroyShadowedLight(light);
        results.shadowedLights.clear();
        results.shadowedLights.push_back(ShadowedLight());
        results.shadowedLights[0].lightIndex = 0;
        CullDirectionalShadowCasters(1, scene.parameters, results);
        CompleteFenceInternal(results.shadowedLights[0].fence);
        casters = size_t(results.shadowedLights[0].visibleCasters.visible[kDynamicRenderers].size);
        benchmark::DoNotOptimize(casters);
    }
    state.counters["casters"] = double(casters);
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}
BENCHMARK(BM_CullDirectionalShadowCasters_10k)->Arg(0)->Arg(4)->ArgName("workers")->UseRealTime();

void BM_PlainCasterCullLoop_10k(benchmark::State& state)
{
    Scene& scene = GetScene();
    ShadowScene& shadows = GetShadowScene();
    CullingParameters parameters;
    CalculateCustomCullingParameters(parameters, LODParameters{}, 0xFFFFFFFFu, shadows.cull.planes,
                                     shadows.cull.planeCount);
    DirectionalCullContext context;
    context.shadowCullData = &shadows.data;
    context.cullingMask = 0xFFFFFFFFu;
    std::vector<int> indices(kNodes);
    size_t casters = 0;
    for (auto _ : state)
    {
        casters = 0;
        MinMaxAABB bounds;
        for (int i = 0; i < kNodes; ++i)
        {
            const AABB& box = scene.bounds[size_t(i)];
            bool inside = true;
            for (int p = 0; p < parameters.cullingPlaneCount && inside; ++p)
            {
                const Plane& plane = parameters.cullingPlanes[p];
                const Vector3f& e = box.m_Extent;
                const float radius = std::abs(plane.normal.x) * e.x + std::abs(plane.normal.y) * e.y + std::abs(plane.normal.z) * e.z;
                inside = plane.GetDistanceToPoint(box.m_Center) + radius >= 0.0f;
            }
            const SceneNode& node = scene.nodes[size_t(i)];
            if (!inside || !IsNodeVisible(node, box, parameters) || !CullCastersCommon(context, node, box))
                continue;
            indices[casters++] = i;
            bounds.Encapsulate(box.GetMin());
            bounds.Encapsulate(box.GetMax());
        }
        benchmark::DoNotOptimize(indices.data());
        benchmark::DoNotOptimize(bounds);
    }
    state.counters["casters"] = double(casters);
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}
BENCHMARK(BM_PlainCasterCullLoop_10k)->UseRealTime();
} // namespace
