#pragma once
// The registry culling works on: one scene node and one world box per
// renderer in the scene, in flat arrays indexed by the renderer's scene
// handle. While culling or visibility callbacks run, additions and removals
// are queued and applied at fixed points of the frame. Main thread for every
// mutation; culling jobs read the arrays while they cannot change.

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Containers/dynamic_array.h"

class Renderer;
namespace Umbra { class Tome; }

class RendererScene
{
public:
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    struct PendingAddInfo
    {
        Renderer* renderer; // null when cancelled
        bool addBeforeRemovals;
    };

    // The new node's index, or -1 when the addition was queued.
    int AddRenderer(Renderer* renderer);
    int AddRendererInternal(Renderer* renderer, int layer);
    // The node's renderer; null (logged) for a handle out of range.
    BaseRenderer* RemoveRenderer(int handle);
    void RemoveRendererFromPendingNodes(Renderer* renderer);
    void SetPreventAddRemoveRenderer(bool prevent) { m_PreventAddRemoveRenderer += prevent ? 1 : -1; }
    bool IsPreventAddRemoveRenderer() const { return m_PreventAddRemoveRenderer != 0; }
    void ApplyPendingAddRemoveNodes();
    void BeginCameraRender();

    // lists: the five visible index lists of a ready cull.
    void UpdateVisibility(const IndexList* lists);
    void NotifyInvisible();
    // `renderers`: the node arrays the lists index (a camera's or a shadowed
    // light's cull), null for this scene's own; lists of other arrays are ignored.
    static void SceneAfterCullingOutputReady(const IndexList* lists, const RendererCullData* renderers);
    void UpdatePreviousFrameData(int frameIndex, int);

    void InitializeUmbra();
    void CleanupUmbra();

    int GetStaticObjectCount() const { return 0; }
    int GetDynamicObjectCount() const { return int(m_RendererNodes.size()) - GetStaticObjectCount(); }
    int GetNodeCount() const { return int(m_RendererNodes.size()); }
    SceneNode* GetStaticSceneNodes() { return m_RendererNodes.data(); }
    SceneNode* GetDynamicSceneNodes() { return m_RendererNodes.data() + GetStaticObjectCount(); }
    AABB* GetStaticBoundingBoxes() { return m_BoundingBoxes.data(); }
    AABB* GetDynamicBoundingBoxes() { return m_BoundingBoxes.data() + GetStaticObjectCount(); }
    SceneNode& GetRendererNode(int handle) { return m_RendererNodes[handle]; }
    AABB* GetBoundingBoxes() { return m_BoundingBoxes.data(); }
    uint8_t GetVisibilityState(int handle) const { return m_VisibilityStates[handle]; }
    const dynamic_array<PendingAddInfo>& GetPendingAdd() const { return m_PendingAdd; }

    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    void ClearIntermediateRenderers() { m_IntermediateRenderers.Clear(0); }

    enum VisibilityBits : uint8_t
    {
        kVisibleThisFrame = 1,
        kVisibleLastFrame = 2,
        kBecameVisibleSent = 4,
    };

private:
    IntermediateRenderers m_IntermediateRenderers;
    dynamic_array<PendingAddInfo> m_PendingAdd;
    dynamic_array<int> m_PendingRemove;
    dynamic_array<SceneNode> m_RendererNodes;
    dynamic_array<AABB> m_BoundingBoxes;
    dynamic_array<uint8_t> m_VisibilityStates;
    void* m_OcclusionRuntimeData = nullptr;
    const Umbra::Tome* m_OcclusionTome = nullptr;
    int m_PreventAddRemoveRenderer = 0;
    bool m_OcclusionDataDirty = false;
};

// Null outside the ordered start-up and clean-up.
RendererScene& GetRendererScene();
RendererScene* GetRendererScenePtr();
