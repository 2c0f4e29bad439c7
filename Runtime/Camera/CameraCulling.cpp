// The camera's cull: pre-cull notifications, the rendering path, the culling
// parameters and renderer lists, LOD data and the scene cull; and its render.
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingGroupManager.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/SceneNodePreparation.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableCulling.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/SceneManager/VorlaScene.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>

// Works out what a camera sees and fills a CullResults for the render that follows. Both entry
// points describe the request in a CameraCullingParameters and pass it to CustomCull, which
// notifies scripts, picks the rendering path, derives frustum, renderer lists, LOD and shadow
// data, and ends in CullScene. Scripts are notified before camera state is read, so their changes
// count for the same cull. The chosen path stays in m_RenderingPathInUse for later render steps,
// and m_IsCulling rejects a nested cull of the same camera. This entry does not force the cull, so
// a camera found inactive after the notifications is dropped.
void Camera::Cull(CullResults& results, int cullFlags)
{
    CameraCullingParameters parameters;
    parameters.camera = this;
    parameters.cullFlags = uint32_t(cullFlags) | kCullFlagNeedsLighting;
    if (m_State.occlusionCulling)
        parameters.cullFlags |= kCullFlagOcclusionCull;
    CustomCull(parameters, results, true);
}

// The force flag lets a disabled camera be culled, as cubemap rendering needs. The tag is looked
// up only together with a replacement shader; without one, CustomCull falls back to the camera's
// own replacement.
void Camera::StandaloneCull(Shader* replacement, const core::string& tag, CullResults& results)
{
    CameraCullingParameters parameters;
    parameters.camera = this;
    parameters.cullFlags = kCullFlagForceEvenIfCameraIsNotActive | kCullFlagNeedsLighting;
    if (m_State.occlusionCulling)
        parameters.cullFlags |= kCullFlagOcclusionCull;
    if (replacement != nullptr)
    {
        parameters.replacementShader = replacement;
        parameters.replacementTag = shadertag::GetShaderTagID(tag);
    }
    CustomCull(parameters, results, true);
}

// Calls a script method with this camera's script object as its argument. A null method or a
// camera without a script object is skipped. An exception is collected in the local variable, so
// the cull goes on.
void Camera::FireScriptCallback(ScriptingMethodPtr fire)
{
    if (fire == nullptr)
        return;
    if (ScriptingObjectPtr object = Scripting::ScriptingWrapperFor(this))
    {
        ScriptingInvocation invocation(fire);
        invocation.AddObject(object);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
    }
}

// Runs user code in two ways, first as a message to the game object and then through the script
// callback. Returns false when the camera is inactive afterwards and the cull is not forced.
bool Camera::SendOnPreCullMessage(const CameraCullingParameters& parameters)
{
    // Remembered before any script runs, because a handler may render another camera and so change
    // the manager's current one.
    RenderManager* manager = GetRenderManagerPtr();
    Camera* previousCamera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    CameraStackRenderingState* previousState = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;

    if (GetGameObjectPtr() != nullptr)
    {
        MessageData data;
        SendMessageAny(kPreCull, data);
    }
    if (const CoreScriptingClasses* classes = PeekCoreScriptingClasses())
        FireScriptCallback(classes->fireOnPreCull);

    // Fetched again because the handlers above may have changed the object, its active state or
    // the camera's enabled flag.
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActive() && GetEnabled();
    if (!active && (parameters.cullFlags & kCullFlagForceEvenIfCameraIsNotActive) == 0)
        return false;
    // A script rendered another camera meanwhile.
    if (manager != nullptr && manager->GetCurrentCameraPtr() != previousCamera)
        manager->SetCurrentCameraAndStackState(previousCamera, previousState);
    return true;
}

// Resolves the wished path to one that can be used. Only the two deferred kinds have conditions
// attached; when one fails, the result is forward.
RenderingPath Camera::CalculateRenderingPath() const
{
    int path = m_State.renderingPath;
    if (path == kRenderPathUseGraphicsSettings)
    {
        GraphicsSettings* settings = GetGraphicsSettingsPtr();
        // The tier's path is not final: it goes through the same capability and projection checks
        // as a path set on the camera.
        path = settings != nullptr ? settings->GetActiveTierSettings().renderingPath : kRenderPathForward;
    }
    if (path != kRenderPathPrePass && path != kRenderPathDeferred)
        return RenderingPath(path);
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((path == kRenderPathPrePass && !caps.hasLegacyDeferredLighting) || (path == kRenderPathDeferred && !caps.hasDeferredShading))
        return kRenderPathForward;
    if (m_State.orthographic)
        return kRenderPathForward;
    // In a plain perspective matrix the first two entries of the third row are zero. Another value
    // there makes depth depend on x or y, as with an oblique near plane, and a deferred path is
    // then given up. The comparison is exact, so even a tiny skew counts.
    const Matrix4x4f& projection = GetProjectionMatrix();
    if (projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f)
        return kRenderPathForward;
    return RenderingPath(path);
}

// Fills the frustum, LOD and layer distance part of the culling input from the camera's current
// state.
void Camera::CalculateCullingParameters(CullingParameters& out) const
{
    const Matrix4x4f cullingMatrix = GetCullingMatrix();
    out.worldToClipMatrix = cullingMatrix;
    out.position = GetPosition();
    Plane planes[6];
    float baseFar = 0.0f;
    CalculateFrustumPlanes(planes, cullingMatrix, m_State.farClip, baseFar, false);

    LODParameters lod;
    lod.isOrthographic = m_State.orthographic ? 1 : 0;
    lod.cameraPosition = out.position;
    lod.fieldOfView = GetFov();
    lod.orthoSize = m_State.orthographicSize;
    // The conversion drops the fraction, so a height of 719.5 counts as 719 pixels.
    lod.cameraPixelHeight = int32_t(GetCameraRect(false, true).height);
    CalculateCustomCullingParameters(out, lod, m_State.cullingMask, planes, 6);

    if (m_State.layerCullSpherical)
    {
        // Spherical distances are copied as they stand, zeros included, and without the baseFar
        // offset that the planar case adds.
        std::copy(m_State.layerCullDistances, m_State.layerCullDistances + kNumLayers, out.layerCullDistances);
        out.layerCullMode = kLayerCullSpherical;
    }
    else
    {
        for (int layer = 0; layer < kNumLayers; ++layer)
        {
            const float distance = m_State.layerCullDistances[layer];
            // A layer distance of 0 stands for the far clip distance. With a baseFar of 10 and a
            // far clip of 1000, a layer set to 0 gets 1010 and a layer set to 50 gets 60.
            out.layerCullDistances[layer] = baseFar + (distance == 0.0f ? m_State.farClip : distance);
        }
        out.layerCullMode = kLayerCullPlanar;
    }
}

void Camera::PrepareCullingParameters(const CameraCullingParameters& parameters, RenderingPath path, CullResults& results)
{
    // No occlusion data is baked into any scene here.
    const Umbra::Tome* tome = nullptr;
    results.Init(tome);
    // A reference into the results, so all that follows is written in place and is what CullScene
    // later reads.
    SceneCullingParameters& scene = results.sceneCullParameters;
    CalculateCullingParameters(scene);
    // Points from one part of the results into another, so the results object must stay where it
    // is until the cull has finished.
    scene.cullingOutput = &results.cullingOutput;
    scene.occlusionGate = parameters.occlusionGate;
    scene.occlusionQueryFlags = parameters.occlusionQueryFlags;
    scene.occlusionTome = tome;
    scene.occlusionRuntimeData = nullptr;
    scene.cullLights = (parameters.cullFlags & kCullFlagNeedsLighting) != 0;
    scene.stereoCulling = (parameters.cullFlags & kCullFlagStereo) != 0;
    // The scene's lightmap settings (which carry the shadow-mask flag) are not part of this player.
    scene.useShadowmask = false;
    scene.renderPath = path;
    if (m_State.scene != nullptr)
        scene.sceneMask = m_State.scene->GetSceneCullingMask();
    // The tome is null, so this is false and CustomCull skips the static occlusion step.
    results.cullingOutput.useOcclusionCulling = tome != nullptr;
}

void Camera::PrepareCullingParametersRendererArrays(CullResults& results)
{
    SceneCullingParameters& scene = results.sceneCullParameters;
    // The same results object may be used again, so lists from an earlier cull are emptied first.
    // A list that is not filled below then stays empty.
    for (RendererCullData& list : scene.renderers)
        list = RendererCullData();
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    // When the camera draws immediate objects only, the scene's own renderers are left out; the
    // intermediate list below is set either way.
    if (!GetRenderImmediateObjects() && hooks.getRendererCullData != nullptr)
        hooks.getRendererCullData(scene.renderers);
    scene.renderers[kCameraIntermediateRenderers] = GetIntermediateRendererManager().GetCullData(GetInstanceID());
    // Takes the lists as they are now, so it has to follow the last one being filled.
    results.InitDynamic(scene.renderers);
    PrepareLODCullingData(results);
}

void Camera::PrepareLODCullingData(CullResults& results)
{
    LODGroupManager::UpdateLODGroupComponents();
    CoreCameraValues values;
    GetCoreCameraValues(*this, values);
    dynamic_array<LODGroupManager*> managers(kMemTempAlloc);
    LODGroupManager::CollectAllLODGroupManagers(values, managers, GetRenderImmediateObjects());
    // The slots start out uninitialized, so the loop has to write each one. Slot i belongs to
    // manager i, and a null manager gets an empty entry to keep the later indices in step: with
    // three managers and the second null, slot 1 is empty and slot 2 still belongs to the third.
    results.lodDataArrays.resize_uninitialized(managers.size());
    // Without a time manager the step is 0.
    const float deltaTime = GetTimeManagerPtr() != nullptr ? GetTimeManager().GetDeltaTime() : 0.0f;
    for (size_t i = 0; i < managers.size(); ++i)
    {
        if (managers[i] != nullptr)
        {
            results.lodDataArrays[i] =
                managers[i]->CalculateLODDataArray(GetInstanceID(), results.sceneCullParameters.lodParameters, deltaTime);
            managers[i]->GarbageCollectCameraLODData();
        }
        else
            results.lodDataArrays[i] = LODDataArray{nullptr, nullptr, 0};
    }
    // A raw pointer into the array, which must therefore not be resized while the culling
    // parameters are in use.
    results.sceneCullParameters.lodDataArrays = results.lodDataArrays.data();
}

// Runs the prepared cull and the work that depends on its visible lists. The fences mark where
// results of one step must be complete before the next one reads them.
void CullScene(SceneCullingParameters& parameters, const ScriptableCullingParameters&, CullResults& results)
{
    CullDynamicScene(results.sceneCullFence, results.occlusionFence, parameters, results.cullingOutput);
    // The node search splits the final visible lists into blocks.
    CompleteFenceInternal(results.sceneCullFence);
    PrepareSceneNodes(results);
    if (parameters.cullLights)
        CullLights(parameters, results);
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    // Called before the node preparation fence is completed, so a hook cannot count on finished
    // nodes.
    if (hooks.cullingOutputReady != nullptr)
        hooks.cullingOutputReady(results);
    // The callback list used next belongs to the node preparation, which has to be done before the
    // list is walked.
    CompleteFenceInternal(results.prepareNodesFence);
    InvokeOnWillRenderObject(results.willRenderObjectRenderers);
    RendererUpdateManager* updates = GetRendererUpdateManagerPtr();
    RendererScene* scene = GetRendererScenePtr();
    // Comes after the will-render callbacks, so renderer changes made in them are picked up before
    // drawing.
    if (updates != nullptr && scene != nullptr)
        updates->UpdateAll(*scene);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // Invoked once per renderer type, not per renderer, and only for types with something visible.
    for (int type = 0; type < kRendererTypeCallbackCount; ++type)
        if (!results.visibleRenderersByType[type].empty())
            callbacks.rendererCullCallbacks[type].Invoke();
}

// Returns early on recursion, on a camera that cannot render and on one switched off by a pre-cull
// script. The results are left untouched then, so callers have to look at isValid before using
// them.
void Camera::CustomCull(const CameraCullingParameters& parameters, CullResults& results, bool sendPreCull)
{
    if (m_IsCulling)
    {
        ErrorStringObject("Recursive culling with the same camera is not possible.", GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;
    if (sendPreCull && !SendOnPreCullMessage(parameters))
        return;
    // Raised only after the pre-cull notification, and lowered at the very end; in between,
    // another cull of this camera ends with the error above.
    m_IsCulling = true;
    // Kept in a member because depth texture selection reads it later, and calculated after the
    // scripts ran so that a path set there is respected.
    m_RenderingPathInUse = CalculateRenderingPath();
    PrepareCullingParameters(parameters, RenderingPath(m_RenderingPathInUse), results);

    ScriptableCullingParameters scriptable;
    GetScriptableCullingParameters(*this, false, scriptable);
    if (results.cullingOutput.useOcclusionCulling)
        CullStaticSceneWithUmbra(results.occlusionFence, results.sceneCullParameters, results.cullingOutput);
    if (CullingGroupManager* groups = GetCullingGroupManagerPtr())
        groups->CullAndSendEvents(results.sceneCullParameters, scriptable.coreCameraValues.cameraInstanceID,
                                  results.cullingOutput, results.occlusionFence);
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    // Brings renderers up to date before their lists are gathered two lines further on; afterwards
    // it would be too late for this cull.
    if (hooks.updateAllRenderers != nullptr)
        hooks.updateAllRenderers();
    PrepareCullingParametersRendererArrays(results);

    // A shader passed for this cull wins over the one set on the camera. With neither, the entry
    // is reset so that a reused result does not carry an old replacement along.
    if (parameters.replacementShader != nullptr)
    {
        results.shaderReplace.replacementShader = parameters.replacementShader;
        results.shaderReplace.replacementTagID = parameters.replacementTag;
    }
    else if (Shader* shader = GetReplacementShader())
    {
        results.shaderReplace.replacementShader = shader;
        results.shaderReplace.replacementTagID = shadertag::GetShaderTagID(m_State.replacementTag);
    }
    else
        results.shaderReplace = ShaderReplaceData();

    if (results.sceneCullParameters.cullLights)
    {
        ShadowCullData* shadow = VORLA_NEW(ShadowCullData, kMemTempJobAlloc)();
        QualitySettings* quality = GetQualitySettingsPtr();
        // Shadows reach no further than the camera sees. With a quality distance of 150, a far
        // clip of 1000 gives 150 and a far clip of 50 gives 50; without quality settings the far
        // clip alone counts.
        const float shadowDistance =
            quality != nullptr ? std::min(m_State.farClip, quality->GetShadowDistanceForRendering()) : m_State.farClip;
        // Receives the replacement data and a pointer to the scene parameters, so both have to be
        // filled in before this point.
        SetupShadowCullData(scriptable, results.shaderReplace, &results.sceneCullParameters, shadowDistance,
                            quality != nullptr ? quality->GetCurrent().shadowProjection : 0, *shadow);
        results.sceneCullParameters.cullShadowCasters = ShouldUseShadows(true);
        // The results own their shadow data. An older block is freed before the new one takes its
        // place, with the same memory label it was allocated with.
        if (results.shadowCullData != nullptr)
            VORLA_DELETE(results.shadowCullData, kMemTempJobAlloc);
        results.shadowCullData = shadow;
    }
    CullScene(results.sceneCullParameters, scriptable, results);
    // Set only after the whole cull has run.
    results.isValid = true;
    m_IsCulling = false;
}

