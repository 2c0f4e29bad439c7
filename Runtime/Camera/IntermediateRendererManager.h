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
    void ClearIntermediateRenderers(int32_t cameraInstanceID, size_t first = 0);
    void RemoveIntermediateRenderers(int32_t cameraInstanceID);

private:
    std::map<int32_t, IntermediateRenderers*> m_Lists;
};

IntermediateRendererManager& GetIntermediateRendererManager();
