#pragma once
// What one camera cull hands to that camera's render: the fences of its
// jobs, the visible index lists, the parameters they were culled with and
// the per-cull arrays. Created empty, filled by the cull, destroyed when the
// camera's render road ends. Main thread; complete the fences before reading.

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Jobs/JobFence.h"

class Shader;
struct SharedRendererScene;

enum
{
    kRendererTypeCallbackCount = 12,
};

struct CullResults
{
    JobFence occlusionFence;
    JobFence sceneCullFence;
    JobFence lightsFence;
    JobFence localLightCullFence;
    CullingOutput cullingOutput;
    JobFence prepareNodesFence;
    dynamic_array<BaseRenderer*> willRenderObjectRenderers{kMemTempJobAlloc};
    dynamic_array<BaseRenderer*> visibleRenderersByType[kRendererTypeCallbackCount];
    SceneCullingParameters sceneCullParameters;
    dynamic_array<LODDataArray> lodDataArrays{kMemTempJobAlloc};
    dynamic_array<SceneNode> extraNodes{kMemTempJobAlloc};
    dynamic_array<AABB> extraBounds{kMemTempJobAlloc};
    ShadowCullData* shadowCullData = nullptr;
    JobFence shadowCullFence;
    ShaderReplaceData shaderReplace;
    dynamic_array<int> lightIndexMap{kMemTempJobAlloc};
    ActiveLights activeLights;
    dynamic_array<ShadowedLight> shadowedLights{kMemTempJobAlloc};
    bool isValid = false;
    SharedRendererScene* sharedRendererScene = nullptr;

    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // With a tome the static list is sized for the occlusion module's objects.
    void Init(const Umbra::Tome* tome);
    // Sizes the visible lists to the renderer lists (the static one only
    // when no occlusion visibility fills it).
    void InitDynamic(const RendererCullData* renderers);

    // The camera render's snapshot: made (nodes extracted) on the first
    // call, the same one afterwards. Main thread.
    SharedRendererScene* GetOrCreateSharedRendererScene();
    // Drops the cull's reference.
    void DestroySharedRendererScene();
};

struct ScriptableCullingParameters;
// Culls the scene into the results' visible lists and runs the main-thread
// callbacks of a ready cull, in fence order.
void CullScene(SceneCullingParameters& parameters, const ScriptableCullingParameters& scriptable, CullResults& results);

// Completes the cull's fences in order: scene cull, occlusion, shadow cull, lights, local lights.
void SyncFenceCullResults(CullResults& results);
