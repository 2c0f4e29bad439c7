#pragma once
// Opaque objects drawn with their shadow-caster passes into the current
// target: the camera depth texture, and forward objects added to the depth
// of the deferred-style paths. The main thread builds one compact record per
// object and material; one job sorts them; graphics jobs draw consecutive
// ranges of the sorted records, each with its own batch renderer.

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstddef>
#include <cstdint>

class Camera;
class RenderNodeQueue;
class Shader;
class SharedMaterialData;
struct RenderNode;
struct SharedRendererScene;

struct RODataDepthPass
{
    uint64_t sortKey;
    uint32_t nodeIndex;
    int32_t subShaderIndex;
    Shader* shader; // the replacement shader when one is given
    int32_t materialIndex;
};

struct ROSorterDepthPass
{
    bool operator()(const RODataDepthPass& a, const RODataDepthPass& b) const
    {
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        return a.materialIndex < b.materialIndex;
    }
};

struct alignas(16) DepthPass : GfxDeviceAsyncCommand::Arg
{
    // Holds one reference on the scene until the last job releases the pass.
    explicit DepthPass(SharedRendererScene& scene);
    ~DepthPass() override;

    void Prepare(const Camera& camera, const RenderNodeQueue& queue, const ShaderReplaceData& replace,
                 bool disableDynamicBatching);
    void Prepare(const Camera& camera, const dynamic_array<RenderObjectData>& objects, const RenderNodeQueue& queue,
                 const ShaderReplaceData& replace, bool disableDynamicBatching);
    void PrepareSubset(uint32_t nodeIndex, const RenderNode& node, int materialIndex, float distance,
                       const ShaderReplaceData& replace);
    void PerformRendering(ShaderPassContext& pass);

    SharedRendererScene* scene;
    dynamic_array<RODataDepthPass> objects;
    JobFence sortFence;
    Matrix4x4f worldToCamera;
    int32_t shadowProjection = 0;
    bool dynamicBatching = true;
    bool instancing = true;
};

// One graphics job's copy of the pass context and its range of sorted records.
struct DepthOrReplacementPassScratch : GfxDeviceAsyncCommand::ArgScratch
{
    explicit DepthOrReplacementPassScratch(MemLabelId label) : ArgScratch(label), pass(label) {}

    ShaderPassContext pass;
    size_t first = 0;
    size_t count = 0;
};

// Main thread. Nothing happens for an empty scene or list.
void RenderSceneDepthPass(SharedRendererScene& scene, const ShaderReplaceData& replace, bool disableDynamicBatching,
                          ShaderPassContext& pass);
void RenderSceneDepthPass(const dynamic_array<RenderObjectData>& objects, SharedRendererScene& scene,
                          const ShaderReplaceData& replace, bool disableDynamicBatching, ShaderPassContext& pass);

// Sub-shader, static batch, coarse distance, then material and mesh, so that
// one compare does most of the ordering; nearer objects (less negative view
// z) come first within one sub-shader and static batch.
uint64_t MakeDepthPassSortKey(const RenderNode& node, int subShaderIndex, const SharedMaterialData& material,
                              float distance);
// The view-space z of the node's bounds centre.
float NodeViewZ(const Matrix4x4f& worldToCamera, const RenderNode& node);

// At most one job per 256 records (plus one), capped by the device's jobs.
int CalculateDepthPassJobCount(int deviceJobs, size_t recordCount);
struct DepthPassJobRange
{
    size_t first;
    size_t count;
};
// Job i takes [i * (n / jobs), +n / jobs); the last takes the rest.
DepthPassJobRange DepthPassJobRangeAt(size_t recordCount, int jobCount, int job);

// Draws `recordCount` sorted records with `job` in graphics jobs that run
// after the sort fence; releases the caller's references to the scratches.
void ExecuteDepthOrReplacementJobs(const GfxDeviceAsyncCommand::Arg& passArg, size_t recordCount,
                                   const JobFence& sortFence, GfxDeviceAsyncCommand::Function job,
                                   ShaderPassContext& pass);
void DepthPassJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* pass);

// The render manager's current camera, which both passes draw for; null without one.
const Camera* CurrentDepthOrReplacementCamera();
// Both passes: a pass object for the current camera, prepared and drawn;
// nothing without a camera.
template<class PassType, class Prepare>
void RunDepthOrReplacementPass(SharedRendererScene& scene, ShaderPassContext& pass, Prepare prepare)
{
    const Camera* camera = CurrentDepthOrReplacementCamera();
    if (camera == nullptr)
        return;
    PassType* object = VORLA_NEW(PassType, kMemTempJobAlloc)(scene);
    prepare(*object, *camera);
    object->PerformRendering(pass);
}
