// Installs the renderers' side of the seams below them at start-up: the
// player registers the renderer classes, its frame (or, with cameras, the
// render manager) updates the renderers' bounds, visibility and one-frame
// renderers, cameras cull the renderer scene, and the device core gets its
// GPU fence pool.
#include "Runtime/2D/Renderer/SortingGroup.h"
#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/GPUFence.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

// Declared ahead because the static registration object below takes its address before the
// definition.
void InstallRendererLayerHooks(void*);

namespace
{
// The class registration hook that was installed before this one, or null if there was none.
void (*s_RegisterOtherClasses)() = nullptr;

void RegisterRendererClasses()
{
    // Chains to the earlier hook first, so taking over the single hook does not drop its classes.
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    RegisterClass_Renderer();
    RegisterClass_MeshRenderer();
    RegisterClass_MeshFilter();
    RegisterClass_SortingGroup();
}

void UpdateAllRenderers()
{
    RendererUpdateManager* manager = GetRendererUpdateManagerPtr();
    RendererScene* scene = GetRendererScenePtr();
    // Both objects are needed, so nothing runs when either is absent.
    if (manager == nullptr || scene == nullptr)
        return;
    // The per-type frame callbacks come before the bounds jobs of UpdateAll, in case they prepare
    // data the jobs use.
    manager->OncePerFrameUpdate(*scene);
    manager->UpdateAll(*scene);
}

void RendererNotifyInvisible()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->NotifyInvisible();
}

void ClearImmediateRenderers()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ClearIntermediateRenderers();
}

void AdvanceMotionVectorFrame()
{
    // Moving the counter on makes the next UpdateAll roll the scene's previous-frame data forward.
    if (RendererUpdateManager* manager = GetRendererUpdateManagerPtr())
        manager->IncrementFrameCounter();
}

void BeginCameraRender()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->BeginCameraRender();
}

void ApplyPendingAddRemoveNodes()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ApplyPendingAddRemoveNodes();
}

// Static, dynamic and the scene's intermediate renderers.
void GetRendererCullData(RendererCullData* out)
{
    RendererScene* scene = GetRendererScenePtr();
    if (scene == nullptr)
    {
        // The caller's array must have room for three entries. They are reset without a scene, so
        // the caller sees default data instead of leftovers.
        for (int i = 0; i < 3; ++i)
            out[i] = RendererCullData();
        return;
    }
    out[kStaticRenderers] = {scene->GetStaticBoundingBoxes(), scene->GetStaticSceneNodes(),
                             size_t(scene->GetStaticObjectCount())};
    out[kDynamicRenderers] = {scene->GetDynamicBoundingBoxes(), scene->GetDynamicSceneNodes(),
                              size_t(scene->GetDynamicObjectCount())};
    // The intermediate renderers keep their own list, which builds its cull data itself; it takes
    // the third entry.
    out[2] = scene->GetIntermediateRenderers().GetCullData();
}

void CullingOutputReady(CullResults& results)
{
    RendererScene::SceneAfterCullingOutputReady(results.cullingOutput.visible, nullptr);
}

// Constructing this static object registers the installer to run at start-up, with no clean-up
// callback.
RegisterRuntimeInitializeAndCleanup s_RendererHooksRegistration(&InstallRendererLayerHooks, nullptr, 0);
} // namespace

void InstallRendererLayerHooks(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    // Guards against a second install. Saving RegisterRendererClasses as its own predecessor would
    // make it call itself without end.
    if (startup.registerMoreClasses != &RegisterRendererClasses)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterRendererClasses;
    SetPlayerStartupHooks(startup);

    // The current table is read, changed and written back, so hooks set by other code keep their
    // values. The startup and camera tables are handled the same way.
    PlayerEngineHooks engine = GetPlayerEngineHooks();
    engine.updateAllRenderers = &UpdateAllRenderers;
    engine.rendererNotifyInvisible = &RendererNotifyInvisible;
    engine.clearImmediateRenderers = &ClearImmediateRenderers;
    engine.advanceMotionVectorFrame = &AdvanceMotionVectorFrame;
    SetPlayerEngineHooks(engine);

    // Once cameras render, their render manager drives the same steps.
    CameraRenderHooks camera = GetCameraRenderHooks();
    // UpdateAllRenderers is installed in both the player's and the camera's table, so either
    // caller runs the same update.
    camera.beginCameraRender = &BeginCameraRender;
    camera.applyPendingAddRemoveNodes = &ApplyPendingAddRemoveNodes;
    camera.updateAllRenderers = &UpdateAllRenderers;
    camera.getRendererCullData = &GetRendererCullData;
    camera.cullingOutputReady = &CullingOutputReady;
    SetCameraRenderHooks(camera);

    // The argument is unused start-up data, as in this function's own signature.
    InstallGPUFencePoolHooks(nullptr);
}
