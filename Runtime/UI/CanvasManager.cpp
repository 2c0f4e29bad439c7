/*
 * Keeps the ordered list of canvases and a set of changed renderers per canvas, and runs both
 * through the frame. InitializeCanvasManager creates the single manager and hooks its steps into
 * the player loop; the steps reach it through gCanvasManager. Rect transforms are updated and
 * aligned, scripts are told, batches are rebuilt, and then geometry is emitted per camera or drawn
 * as overlays. Renderers register themselves as dirty in between, and UpdateDirtyRenderers hands
 * them back for syncing. List order is draw order, so the emit and overlay loops walk it as it
 * stands.
 */
#include "Runtime/UI/CanvasManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/DisplayList.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/PlayerDisplayManager.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIShaderNames.h"

#include <algorithm>

namespace UI
{
namespace
{
CanvasManager* gCanvasManager = nullptr;

// Does nothing without a shared pass context. The property name is a function static, so it is
// built once, on the first call that gets this far.
void SetGUIZTestMode(float mode)
{
    if (g_SharedPassContext == nullptr)
        return;
    static const Lumaq::FastPropertyName zTestMode(kGUIZTestMode);
    g_SharedPassContext->properties.SetFloat(zTestMode, mode);
}

// Wraps a member step as the plain function pointer the player loop stores. The null test matters
// because CleanupCanvasManager deletes the manager but leaves these pointers in the loop.
template<void (CanvasManager::*Step)()>
void OnManager()
{
    if (gCanvasManager != nullptr)
        (gCanvasManager->*Step)();
}

void EmitOffScreenGeometry()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->EmitWorldScreenspaceCameraGeometry(kCanvasOffScreenCameras, -1);
}

void EmitOnScreenGeometry()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->EmitWorldScreenspaceCameraGeometry(kCanvasOnScreenCameras, -1);
}

void RenderOverlaysStep(int display)
{
    if (gCanvasManager != nullptr)
        gCanvasManager->RenderOverlays(display);
}

void RegisterModuleICalls_UI() {}
void InitializeModule_UI() {}
void CleanupModule_UI() {}
} // namespace

// Modes are ordered by their enum value first. Camera canvases then go from far to near, so plane
// distance 100 is drawn before 10, while overlays go from low to high sorting order. The instance
// ID settles ties, which keeps the order the same from one sort to the next.
bool CompareFunc(Canvas* a, Canvas* b)
{
    const int modeA = a->GetRenderMode(), modeB = b->GetRenderMode();
    if (modeA != modeB)
        return modeA < modeB;
    if (modeA == kRenderModeScreenSpaceCamera && a->GetPlaneDistance() != b->GetPlaneDistance())
        return a->GetPlaneDistance() > b->GetPlaneDistance();
    if (modeA == kRenderModeScreenSpaceOverlay && a->GetSortingOrder() != b->GetSortingOrder())
        return a->GetSortingOrder() < b->GetSortingOrder();
    return a->GetInstanceID() < b->GetInstanceID();
}

CanvasManager::CanvasManager() : m_Canvases(kMemDynamicArray)
{
}

CanvasManager::~CanvasManager()
{
}

void CanvasManager::AddCanvas(Canvas* canvas)
{
    if (std::find(m_Canvases.begin(), m_Canvases.end(), canvas) != m_Canvases.end())
        return;
    // Canvases in other modes are appended and get their place when SortCanvases runs.
    if (canvas->GetRenderMode() != kRenderModeScreenSpaceOverlay)
    {
        m_Canvases.push_back(canvas);
        return;
    }
    const int order = canvas->GetSortingOrder();
    // Finds the first listed canvas with a larger order, so equal orders keep their order of
    // arrival: adding 5 to 0, 5, 10 gives 0, 5, 5, 10 with the new one third.
    auto it = std::find_if(m_Canvases.begin(), m_Canvases.end(),
                           [order](Canvas* listed) { return listed->GetSortingOrder() > order; });
    m_Canvases.insert(it, canvas);
}

void CanvasManager::RemoveCanvas(Canvas* canvas)
{
    auto it = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    if (it != m_Canvases.end())
        m_Canvases.erase(it);
    // Runs even for a canvas that was not listed, because dirty renderers are kept by canvas
    // whether or not it is in m_Canvases.
    RemoveDirtyRenderersOf(canvas);
}

int CanvasManager::GetRenderOrder(const Canvas* canvas) const
{
    auto it = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    return int(it - m_Canvases.begin());
}

void CanvasManager::SortCanvases()
{
    std::stable_sort(m_Canvases.begin(), m_Canvases.end(), &CompareFunc);
}

void CanvasManager::MarkAllCanvasesDirty()
{
    for (Canvas* canvas : m_Canvases)
    {
        canvas->GetCanvasData().SetFlags(kRebuildInstructions);
        canvas->MarkAllNestedCanvasesDirty();
    }
}

void CanvasManager::AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    if (canvas == nullptr)
        return;
    // Renderers of an inactive canvas are not queued. Their own dirty bits stay set, so a later
    // SetDirty under an active canvas queues them with the earlier changes included.
    GameObject* go = canvas->GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    m_DirtyRenderers[canvas].insert(renderer);
}

void CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    if (canvas == nullptr)
        return;
    m_DirtyRenderers[canvas].erase(renderer);
}

void CanvasManager::RemoveDirtyRenderersOf(Canvas* canvas)
{
    m_DirtyRenderers.erase(canvas);
}

bool CanvasManager::IsDirty(Canvas* canvas, CanvasRenderer* renderer) const
{
    auto it = m_DirtyRenderers.find(canvas);
    return it != m_DirtyRenderers.end() && it->second.count(renderer) != 0;
}

void CanvasManager::UpdateDirtyRenderers(JobFence& fence, Canvas* canvas)
{
    if (canvas == nullptr)
        return;
    auto it = m_DirtyRenderers.find(canvas);
    if (it == m_DirtyRenderers.end())
        return;
    // A sync may mark renderers again; those wait for the next update.
    RendererSet renderers;
    // The map entry stays, now with an empty set. During the loop IsDirty therefore answers false
    // for a renderer unless it has been marked again.
    renderers.swap(it->second);
    for (CanvasRenderer* renderer : renderers)
        renderer->SyncDirtyElements(fence);
}

// ---- frame steps ----

void CanvasManager::WillRenderCanvases()
{
    if (const UIScriptingClasses* classes = GetUIScriptingClassesPtr())
    {
        if (classes->sendWillRenderCanvases != nullptr)
        {
            ScriptingInvocation invocation(classes->sendWillRenderCanvases);
            // A script exception is caught here and logged, so the canvases are still updated in
            // this frame.
            ScriptingExceptionPtr exception = nullptr;
            invocation.Invoke<void>(&exception);
            if (exception != nullptr)
                Scripting::LogException(exception, 0);
        }
    }
    UpdateRootCanvases();
}

void CanvasManager::UpdateRootCanvases()
{
    // Works on a copy, so a canvas that joins or leaves m_Canvases during its update does not
    // upset the loop. The two rect transform steps below do the same.
    dynamic_array<Canvas*> roots(m_Canvases, kMemTempAlloc);
    for (Canvas* canvas : roots)
        canvas->UpdateBatches(false);
}

void CanvasManager::UpdateCanvasRectTransform()
{
    dynamic_array<Canvas*> roots(m_Canvases, kMemTempAlloc);
    for (Canvas* canvas : roots)
        canvas->UpdateCanvasRectTransform(false);
}

void CanvasManager::AlignCanvasRectTransformWithCamera()
{
    dynamic_array<Canvas*> roots(m_Canvases, kMemTempAlloc);
    for (Canvas* canvas : roots)
        if (canvas->GetRenderMode() == kRenderModeScreenSpaceCamera)
            canvas->AlignCanvasRectTransformWithCamera();
}

void CanvasManager::EmitWorldScreenspaceCameraGeometry(int renderType, int display)
{
    SetGUIZTestMode(4);
    // One counter starts at 0 and is passed along to the canvases in list order, instead of
    // starting again for each canvas.
    uint16_t counter = 0;
    RenderManager* renderManager = GetRenderManagerPtr();
    for (Canvas* canvas : m_Canvases)
    {
        const int mode = canvas->GetRenderMode();
        if (mode != kRenderModeScreenSpaceCamera && mode != kRenderModeWorldSpace)
            continue;
        if (renderManager == nullptr)
            continue;
        // A camera canvas is emitted for its own camera alone. If it has none, own is null, no
        // listed camera matches it and nothing is emitted. A world space canvas goes to each
        // camera that passes the display test.
        Camera* own = mode == kRenderModeScreenSpaceCamera ? canvas->GetCameraPtr() : nullptr;
        auto consider = [&](const RenderManager::CameraContainer& cameras) {
            for (const PPtr<Camera>& reference : cameras)
            {
                Camera* camera = reference;
                if (camera == nullptr)
                    continue;
                // A display of -1 accepts cameras of any display; the player loop steps above pass
                // that.
                if (display != -1 && display != camera->GetTargetDisplay())
                    continue;
                if (mode == kRenderModeScreenSpaceCamera && camera != own)
                    continue;
                canvas->EmitWorldGeometry(camera, counter, false);
            }
        };
        // The types are bit flags: 3 takes both lists, off-screen cameras first.
        if (renderType & kCanvasOffScreenCameras)
            consider(renderManager->GetOffscreenCameras());
        if (renderType & kCanvasOnScreenCameras)
            consider(renderManager->GetOnscreenCameras());
    }
}

void CanvasManager::EmitGeometryForCamera(Camera* camera)
{
    SetGUIZTestMode(4);
    uint16_t counter = 0;
    for (Canvas* canvas : m_Canvases)
    {
        const int mode = canvas->GetRenderMode();
        if (mode == kRenderModeWorldSpace || (mode == kRenderModeScreenSpaceCamera && canvas->GetCameraPtr() == camera))
            canvas->EmitWorldGeometry(camera, counter, true);
    }
}

void CanvasManager::EmitDataForCamera(Camera* camera)
{
    if (gCanvasManager != nullptr)
        gCanvasManager->EmitGeometryForCamera(camera);
}

void CanvasManager::RenderOverlays(int display)
{
    bool initialized = false;
    for (Canvas* canvas : m_Canvases)
    {
        if (canvas->GetTargetDisplay() != display || canvas->GetRenderMode() != kRenderModeScreenSpaceOverlay)
            continue;
        // The device is prepared just before the first matching canvas, so a display without
        // overlay canvases is not cleared and keeps its viewport.
        if (!initialized)
        {
            InitializeDeviceForOverlay(display);
            initialized = true;
        }
        canvas->RenderOverlays();
    }
}

Vector2f CanvasManager::GetDisplaySize(int display)
{
    // With three displays, 1 and 2 ask their own device, while 0, 3 and -1 fall through to the
    // main screen. So does a valid index whose device is null.
    if (display >= 1 && display < GetPlayerDisplayManager().DisplayCount())
        if (VorlaDisplayDevice* device = VorlaDisplayManager_GetDisplayDeviceAt(display))
            return Vector2f(float(device->renderingWidth), float(device->renderingHeight));
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? Vector2f(float(screen->GetWidth()), float(screen->GetHeight())) : Vector2f(0, 0);
}

void InitializeDeviceForOverlay(int display)
{
    GfxDevice& device = GetGfxDevice();
    device.Clear(GfxClearFlags(4), ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    float w, h;
    if (display >= 1 && display < GetPlayerDisplayManager().DisplayCount())
    {
        const Vector2f size = CanvasManager::GetDisplaySize(display);
        w = size.x;
        h = size.y;
    }
    else
    {
        ScreenManager* screen = GetScreenManagerPtr();
        w = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
        h = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    }
    const RectT<int> viewport = RectfToRectInt(Rectf(0, 0, w, h));
    device.SetViewport(viewport);
    // Taken from the integer viewport, so that the shader parameters match the area really drawn.
    // For 1920 by 1080 the vector is 1920, 1080, about 1.00052 and about 1.00093.
    const float width = float(viewport.width), height = float(viewport.height);
    device.GetBuiltinParamValues().GetWritableVectorParam(kShaderVecScreenParams) =
        Vector4f(width, height, 1.0f + 1.0f / width, 1.0f + 1.0f / height);
    SetGUIZTestMode(8);
}

// ---- the manager's life ----

void InitializeCanvasManager()
{
    // A second call keeps the existing manager and registers nothing twice.
    if (gCanvasManager != nullptr)
        return;
    gCanvasManager = VORLA_NEW(CanvasManager, kMemManager)();
    gPlayerLoopCallbacks.EarlyUpdate.UpdateCanvasRectTransform = &OnManager<&CanvasManager::UpdateCanvasRectTransform>;
    gPlayerLoopCallbacks.PostLateUpdate.UpdateCanvasRectTransform = &OnManager<&CanvasManager::UpdateCanvasRectTransform>;
    gPlayerLoopCallbacks.UIEvents.AlignCanvasRectTransformWithCamera =
        &OnManager<&CanvasManager::AlignCanvasRectTransformWithCamera>;
    gPlayerLoopCallbacks.UIEvents.WillRenderCanvases = &OnManager<&CanvasManager::WillRenderCanvases>;
    gPlayerLoopCallbacks.UIEvents.CanvasManagerEmitOffScreenGeometry = &EmitOffScreenGeometry;
    gPlayerLoopCallbacks.UIEvents.CanvasmanagerEmitOnScreenGeometry = &EmitOnScreenGeometry;
    gPlayerLoopCallbacks.UIEvents.CanvasManagerRenderOverlays = &RenderOverlaysStep;
    GlobalCallbacks::Get().cameraRenderOutsideRenderLoop.Register(&CanvasManager::EmitDataForCamera);
    SetIUISystem(gCanvasManager);
}

void CleanupCanvasManager()
{
    if (gCanvasManager == nullptr)
        return;
    // The camera callback and the UI system pointer are withdrawn before the delete, so neither
    // can lead to a destroyed manager.
    GlobalCallbacks::Get().cameraRenderOutsideRenderLoop.Unregister(&CanvasManager::EmitDataForCamera);
    SetIUISystem(nullptr);
    VORLA_DELETE(gCanvasManager, kMemManager);
    gCanvasManager = nullptr;
}

// Dereferences without a test, so it may be called only between InitializeCanvasManager and
// CleanupCanvasManager. Use GetCanvasManagerPtr where the manager may be gone.
CanvasManager& GetCanvasManager()
{
    return *gCanvasManager;
}

CanvasManager* GetCanvasManagerPtr()
{
    return gCanvasManager;
}

void RegisterModule_UI()
{
    ModuleManager* manager = ModuleManager::Get();
    manager->GetRegisterInternalCallsCallbacks().Register(&RegisterModuleICalls_UI);
    manager->GetInitializeModuleCallbacks().Register(&InitializeModule_UI);
    manager->GetCleanupModuleCallbacks().Register(&CleanupModule_UI);
}
} // namespace UI
