// Installs the renderers' side of the seams below them at start-up: the
// player registers the renderer classes, its frame updates the renderers'
// bounds, visibility and one-frame renderers, and the device core gets its
// GPU fence pool.
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/GPUFence.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

void InstallRendererLayerHooks(void*);

namespace
{
void (*s_RegisterOtherClasses)() = nullptr;

void RegisterRendererClasses()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    RegisterClass_Renderer();
    RegisterClass_MeshRenderer();
    RegisterClass_MeshFilter();
}

void UpdateAllRenderers()
{
    RendererUpdateManager* manager = GetRendererUpdateManagerPtr();
    RendererScene* scene = GetRendererScenePtr();
    if (manager == nullptr || scene == nullptr)
        return;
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
    if (RendererUpdateManager* manager = GetRendererUpdateManagerPtr())
        manager->IncrementFrameCounter();
}

RegisterRuntimeInitializeAndCleanup s_RendererHooksRegistration(&InstallRendererLayerHooks, nullptr, 0);
} // namespace

void InstallRendererLayerHooks(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    if (startup.registerMoreClasses != &RegisterRendererClasses)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterRendererClasses;
    SetPlayerStartupHooks(startup);

    PlayerEngineHooks engine = GetPlayerEngineHooks();
    engine.updateAllRenderers = &UpdateAllRenderers;
    engine.rendererNotifyInvisible = &RendererNotifyInvisible;
    engine.clearImmediateRenderers = &ClearImmediateRenderers;
    engine.advanceMotionVectorFrame = &AdvanceMotionVectorFrame;
    SetPlayerEngineHooks(engine);

    InstallGPUFencePoolHooks(nullptr);
}
