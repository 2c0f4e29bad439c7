#pragma once
// The one-frame renderer lists of each camera, by instance ID: a camera's
// culling reads its list, and the list is cleared after the camera has
// rendered. Main thread.

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Containers/dynamic_array.h"

#include <map>

class IntermediateRendererManager
{
public:
    IntermediateRendererManager() = default;
    ~IntermediateRendererManager();
    IntermediateRendererManager(const IntermediateRendererManager&) = delete;
    IntermediateRendererManager& operator=(const IntermediateRendererManager&) = delete;

    // The camera's list, made on first use.
    IntermediateRenderers& GetIntermediateRenderers(int32_t cameraInstanceID);
    // Empty culling data for a camera without a list.
    RendererCullData GetCullData(int32_t cameraInstanceID) const;
    // Registers (and takes) the list when the camera has none; false, the
    // list left to the caller, when it has one.
    bool AddIntermediateRenderers(IntermediateRenderers* list, int32_t cameraInstanceID);
    void ClearIntermediateRenderers(int32_t cameraInstanceID, size_t first = 0);
    // Every camera's list emptied: one-frame renderers of cameras that did
    // not render this frame do not pile up.
    void ClearAllIntermediateRenderers();
    void RemoveIntermediateRenderers(int32_t cameraInstanceID);

private:
    std::map<int32_t, IntermediateRenderers*> m_Lists;
};

IntermediateRendererManager& GetIntermediateRendererManager();

// After a frame's rendering: every camera's list and the renderer scene's
// own list of intermediate renderers emptied.
void ClearFrameIntermediateRenderers();

class Renderer;
// Appends every live renderer component that was not loaded from an asset
// file (scene renderers, disabled ones included), in the order found.
void ExtractAllRenderersInScene(dynamic_array<Renderer*>& out);
