#pragma once
// The registry of the canvases that draw on their own (roots and nested
// canvases that override sorting) in drawing order, and of each canvas's
// changed renderers; it drives the canvases through the frame's steps.
// Main thread only.

#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/Modules/IUISystem.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Vector2.h"

#include <map>
#include <set>

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;

enum CanvasCameraRenderType
{
    kCanvasOnScreenCameras = 1,
    kCanvasOffScreenCameras = 2,
};

class CanvasManager : public IUISystem
{
public:
    CanvasManager();
    ~CanvasManager() override;
    void GetProfilerStats(UIStats&) override {}

    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);
    // The canvas's place in the root list; the list's length when absent.
    int GetRenderOrder(const Canvas* canvas) const;
    const dynamic_array<Canvas*>& GetRootCanvases() const { return m_Canvases; }
    void SortCanvases();
    void MarkAllCanvasesDirty();

    void AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveDirtyRenderersOf(Canvas* canvas);
    void UpdateDirtyRenderers(JobFence& fence, Canvas* canvas);
    bool IsDirty(Canvas* canvas, CanvasRenderer* renderer) const;

    // The frame steps. WillRenderCanvases raises the script event, then
    // updates every root canvas (UpdateRootCanvases).
    void WillRenderCanvases();
    void UpdateRootCanvases();
    void UpdateCanvasRectTransform();
    void AlignCanvasRectTransformWithCamera();
    void EmitGeometryForCamera(Camera* camera);
    void EmitWorldScreenspaceCameraGeometry(int renderType, int display);
    void RenderOverlays(int display);

    // The size of display 1 .. count-1; the main screen's for any other index.
    static Vector2f GetDisplaySize(int display);
    static void EmitDataForCamera(Camera* camera);

private:
    dynamic_array<Canvas*> m_Canvases;
    // Canvases and renderers ordered by address, which is the sync order.
    typedef std::set<CanvasRenderer*, std::less<CanvasRenderer*>, stl_allocator<CanvasRenderer*>> RendererSet;
    std::map<Canvas*, RendererSet, std::less<Canvas*>, stl_allocator<std::pair<Canvas* const, RendererSet>>>
        m_DirtyRenderers;
};

// True when a is drawn before b.
bool CompareFunc(Canvas* a, Canvas* b);
void InitializeDeviceForOverlay(int display);

void InitializeCanvasManager();
void CleanupCanvasManager();
CanvasManager& GetCanvasManager();
// Null outside the canvas class's lifetime.
CanvasManager* GetCanvasManagerPtr();
void RegisterModule_UI();
} // namespace UI
