/*
 * Keeps the on-screen and off-screen cameras in depth order and renders them stack by stack,
 * culling and drawing each camera in turn. When a scriptable pipeline is in use, both lists go to
 * it in one call instead. While the built-in path walks a list, m_InsideRenderOrCull makes
 * AddCamera and RemoveCamera queue their work, and AddRemoveCamerasDelayed replays it after the
 * walk. Optional hooks and managers are tested for null, so a feature that is absent is passed
 * over.
 */
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include "Runtime/Misc/PlayerDisplayManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/RenderObjectHooks.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <vector>

namespace
{
RenderManager* s_RenderManager = nullptr;

// Matching by instance ID needs no live camera. The remaining entries keep their order, which the
// depth sorting relies on.
void RemoveAll(RenderManager::CameraContainer& list, int32_t instanceID)
{
    list.erase(std::remove_if(list.begin(), list.end(), [instanceID](const PPtr<Camera>& entry) {
                   return entry.GetInstanceID() == instanceID;
               }),
               list.end());
}

bool DisplayActive(int display)
{
    return GetPlayerDisplayManager().DisplayActiveAt(display);
}

void BeginCameraRender()
{
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    if (hooks.beginCameraRender != nullptr)
        hooks.beginCameraRender();
}

void EndCameraRender(Camera& camera)
{
    GetIntermediateRendererManager().ClearIntermediateRenderers(camera.GetInstanceID(), 0);
}

// Adds at the front, so the component linked last is called first. The manager is used without a
// null test, which is why the hook is installed only while one exists.
void AddRenderObjectCallback(ListNode<MonoBehaviour>& node)
{
    s_RenderManager->GetOnRenderObjectCallbacks().push_front(node);
}

void ApplyPendingAddRemoveNodes()
{
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    if (hooks.applyPendingAddRemoveNodes != nullptr)
        hooks.applyPendingAddRemoveNodes();
}
} // namespace

RenderManager* GetRenderManagerPtr()
{
    return s_RenderManager;
}

RenderManager& GetRenderManager()
{
    return *s_RenderManager;
}

void RenderManager::InitializeClass()
{
    // A repeated call keeps the existing manager and its lists.
    if (s_RenderManager == nullptr)
        s_RenderManager = VORLA_NEW(RenderManager, kMemRenderer)();
    SetRenderObjectHooks(RenderObjectHooks{&AddRenderObjectCallback});
    InitializeHaloManager();
}

void RenderManager::CleanupClass()
{
    CleanupHaloManager();
    // The hook goes before the manager, because its callback dereferences the manager.
    SetRenderObjectHooks(RenderObjectHooks{});
    VORLA_DELETE(s_RenderManager, kMemRenderer);
}

// Also moves a camera already listed: it is taken out everywhere and inserted anew, so a changed
// depth or target texture takes effect and no duplicate remains.
void RenderManager::AddCamera(Camera* camera)
{
    const int32_t id = camera != nullptr ? camera->GetInstanceID() : 0;
    if (m_InsideRenderOrCull)
    {
        // Adding cancels a removal queued earlier in the same walk. The same camera may be queued
        // twice; the replay inserts it afresh each time and leaves one entry.
        RemoveAll(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(PPtr<Camera>(id));
        return;
    }
    RemoveAll(m_CamerasToAdd, id);
    RemoveAll(m_CamerasToRemove, id);
    RemoveAll(m_Cameras, id);
    RemoveAll(m_OffScreenCameras, id);
    if (camera == nullptr)
        return;
    // The target texture is looked at only now, so a queued camera is sorted by the state it has
    // at replay. Adding depth 1 to depths 0, 1, 1, 2 puts it at index 3, just before the 2.
    CameraContainer& list = camera->GetTargetTexture() != nullptr ? m_OffScreenCameras : m_Cameras;
    const float depth = camera->GetDepth();
    // Behind every camera of equal depth; an unordered depth is never greater.
    auto position = std::find_if(list.begin(), list.end(), [depth](const PPtr<Camera>& entry) {
        Camera* other = entry;
        return other != nullptr && other->GetDepth() > depth;
    });
    list.insert(position, 1, PPtr<Camera>(id));
}

// Outside a walk the removal is immediate. During one the lists stay untouched, since the walk is
// iterating over them, and the current camera also stays until the replay.
void RenderManager::RemoveCamera(Camera* camera)
{
    const int32_t id = camera != nullptr ? camera->GetInstanceID() : 0;
    RemoveAll(m_CamerasToAdd, id);
    RemoveAll(m_CamerasToRemove, id);
    if (m_InsideRenderOrCull)
        m_CamerasToRemove.push_back(PPtr<Camera>(id));
    else
    {
        RemoveAll(m_Cameras, id);
        RemoveAll(m_OffScreenCameras, id);
    }
    // The lists have already been pruned, so the front is another camera, the one of lowest depth
    // on screen; with none left the current camera becomes empty.
    if (m_CurrentCamera.GetInstanceID() == id && !m_InsideRenderOrCull)
        m_CurrentCamera = PPtr<Camera>(m_Cameras.empty() ? 0 : m_Cameras.front().GetInstanceID());
}

// Replays queued changes. Each pending list is swapped into a local first, because RemoveCamera
// and AddCamera edit the pending lists themselves and would disturb the iteration.
void RenderManager::AddRemoveCamerasDelayed()
{
    CameraContainer removals(kMemTempAlloc);
    removals.swap(m_CamerasToRemove);
    for (const PPtr<Camera>& entry : removals)
        RemoveCamera(entry);
    m_CamerasToRemove.clear();
    CameraContainer additions(kMemTempAlloc);
    additions.swap(m_CamerasToAdd);
    for (const PPtr<Camera>& entry : additions)
        AddCamera(entry);
    m_CamerasToAdd.clear();
}

Camera* RenderManager::GetCurrentCameraPtr() const
{
    return m_CurrentCamera;
}

// The state is borrowed, not owned: whoever sets it must clear or replace it before it is
// destroyed.
void RenderManager::SetCurrentCameraAndStackState(Camera* camera, CameraStackRenderingState* state)
{
    m_CurrentCamera = camera;
    m_CurrentCameraStackState = state;
}

// Shared walk for both lists. Off screen, the display and the post-render callback are ignored and
// the reflection probes are updated at the end.
void RenderManager::RenderCameraList(CameraContainer& list, bool offscreen, int display, CameraPostRenderCallback postRender)
{
    m_InsideRenderOrCull = true;
    std::vector<CameraStack> stacks;
    FindCameraStacks(list, stacks);
    for (size_t i = 0; i < stacks.size(); ++i)
    {
        CameraStackRenderingState state;
        m_CurrentCameraStackState = &state;
        state.BeginRenderingStack(stacks[i], i == 0);
        for (const PPtr<Camera>& entry : stacks[i].cameras)
        {
            Camera* camera = entry;
            // Off screen the stack state is told of every entry, even a null or disabled one; on
            // screen only of cameras that pass the checks below.
            if (offscreen)
                state.SetCurrentCamera(camera);
            if (camera == nullptr || !camera->GetEnabled())
                continue;
            // A camera is drawn only in the call for its own display: a call for display 0 skips
            // one that targets display 1.
            if (!offscreen && (camera->GetTargetDisplay() != display || !DisplayActive(camera->GetTargetDisplay())))
                continue;
            BeginCameraRender();
            state.SetCurrentCamera(camera);
            m_CurrentCamera = camera;
            // Without a VR device a stereo camera renders nothing.
            if (offscreen || !camera->GetStereoEnabled())
            {
                CullResults results;
                // Enabled is read again here and once more after culling, so a camera switched off
                // by the begin hook or during culling is not drawn.
                if (camera->GetEnabled())
                    camera->Cull(results, 0);
                if (camera->GetEnabled())
                {
                    camera->UpdateVelocity();
                    camera->Render(results, *g_SharedPassContext, 4, offscreen ? nullptr : postRender);
                }
            }
            // Runs even when the stereo test skipped drawing, so that camera's intermediate
            // renderers do not pile up.
            EndCameraRender(*camera);
            // The cull results have gone out of scope by now, so nodes can change before the next
            // camera is culled.
            ApplyPendingAddRemoveNodes();
        }
        state.EndStereoRendering();
        state.ReleaseResources();
        // The state is a local of this loop turn; the pointer must not outlive it.
        m_CurrentCameraStackState = nullptr;
    }
    // Probe renders come after the off-screen cameras, still inside the pass,
    // so cameras they add or remove wait for the delayed pass like any other.
    if (offscreen)
        if (ReflectionProbes* probes = GetReflectionProbesPtr())
        {
            probes->ScheduleAutomaticRefresh();
            probes->UpdateSampleData();
            probes->UpdateRealtimeReflectionProbesTimesliced();
        }
    // Must be cleared before the replay. Otherwise each change would be queued again and then
    // wiped when the pending lists are cleared.
    m_InsideRenderOrCull = false;
    AddRemoveCamerasDelayed();
}

// Does nothing under a scriptable pipeline, because RenderCameras passes the off-screen cameras
// along with the others.
void RenderManager::RenderOffscreenCameras()
{
    if (ScriptableRenderContext::ShouldUseRenderPipeline())
        return;
    RenderCameraList(m_OffScreenCameras, true, 0, nullptr);
}

void RenderManager::RenderCameras(int display, CameraPostRenderCallback postRender)
{
    if (RenderCamerasWithScriptableRenderLoop(display))
        return;
    RenderCameraList(m_Cameras, false, display, postRender);
}

void FillValidSRPCamerasFromSource(dynamic_array<Camera*>& out, const RenderManager::CameraContainer& list, int display)
{
    for (const PPtr<Camera>& entry : list)
    {
        Camera* camera = entry;
        if (camera == nullptr)
            continue;
        // A display of -1 matches any camera, but the camera's own display must still be active.
        // Whether the camera is enabled is not tested here.
        if ((display == -1 || display == camera->GetTargetDisplay()) && DisplayActive(camera->GetTargetDisplay()))
            out.push_back(camera);
    }
}

// On-screen cameras come first in the array, the reverse of the built-in order. It is a separate
// copy, so changes to the lists during the call do not disturb it. An empty array still yields
// true, which keeps the built-in path from running.
bool RenderManager::RenderCamerasWithScriptableRenderLoop(int display)
{
    if (!ScriptableRenderContext::ShouldUseRenderPipeline())
        return false;
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    FillValidSRPCamerasFromSource(cameras, m_Cameras, display);
    FillValidSRPCamerasFromSource(cameras, m_OffScreenCameras, display);
    BeginCameraRender();
    ScriptableRenderContext::ExtractAndExecuteRenderPipeline(cameras, nullptr, nullptr);
    ApplyPendingAddRemoveNodes();
    return true;
}

// Disabled cameras are included, so they do not hold an old matrix when switched on again.
void RenderManager::UpdatePreviousFrameMatrices()
{
    for (CameraContainer* list : {&m_Cameras, &m_OffScreenCameras})
        for (const PPtr<Camera>& entry : *list)
            if (Camera* camera = entry)
                camera->UpdatePreviousViewProjectionMatrix();
}

// One enabled camera with the motion vector bit is enough; disabled cameras do not count.
bool RenderManager::AreCamerasUsingMotionVectors() const
{
    for (const CameraContainer* list : {&m_Cameras, &m_OffScreenCameras})
        for (const PPtr<Camera>& entry : *list)
        {
            Camera* camera = entry;
            if (camera != nullptr && camera->GetEnabled() && (camera->GetDepthTextureMode() & kDepthTexMotionVectorsBit) != 0)
                return true;
        }
    return false;
}

// Off-screen cameras are left out, since they draw into a texture and not the window.
void RenderManager::OnWindowSizeHasChanged()
{
    for (const PPtr<Camera>& entry : m_Cameras)
        if (Camera* camera = entry)
            camera->WindowSizeHasChanged();
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
        probes->ScreenResolutionChanged(0, 0, false);
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    SafeIterator<ListNode<MonoBehaviour>> it(m_OnRenderObjectCallbacks);
    while (ListNode<MonoBehaviour>* node = it.Next())
        (*node)->InvokeOnRenderObject();
}

void RenderManager::UpdateAllRenderers()
{
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    if (hooks.updateAllRenderers != nullptr)
        hooks.updateAllRenderers();
    if (LightManager* lights = GetLightManagerPtr())
        lights->UpdateAllLightTransformData();
    if (LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManagerPtr())
        volumes->Update();
}

// Draws nothing; it only drops the frame's intermediate renderers, which would otherwise gather
// while no camera renders.
void RenderManager::BatchModeUpdate()
{
    ClearFrameIntermediateRenderers();
}
