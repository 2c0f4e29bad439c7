#pragma once
// Renderers that live for one frame, with no game object behind them, and
// the lists that hold them with their scene nodes and bounds. Main thread.

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Containers/dynamic_array.h"

enum ShadowCastingMode
{
    kShadowCastingOff = 0,
    kShadowCastingOn = 1,
    kShadowCastingTwoSided = 2,
    kShadowCastingShadowsOnlyMode = 3,
};

// Made with VORLA_NEW under kMemRenderer; the list that holds one destroys it.
class IntermediateRenderer : public BaseRenderer
{
public:
    explicit IntermediateRenderer(RendererType type = kRendererIntermediate);
    ~IntermediateRenderer() override;
    // Destroys and frees the renderer the way it was made (VORLA_NEW under kMemRenderer by default).
    virtual void Destroy();

    // A layer outside 0..31 becomes 0. Marks the renderer visible.
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Material> material, int layer,
                    uint64_t sceneMask, ShadowCastingMode shadowCasting, bool receiveShadows);

    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return m_Material; }
    virtual uint32_t GetLayerMask() const { return 1u << (m_Layer & 31); }
    virtual uint64_t GetSceneMask() const { return m_SceneMask; }

protected:
    PPtr<Material> m_Material;
    int m_Layer = 0;
    uint64_t m_SceneMask = kDefaultSceneMask;
};

class IntermediateRenderers
{
public:
    explicit IntermediateRenderers(MemLabelId label = kMemRenderer);
    ~IntermediateRenderers();
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    // Takes ownership.
    void Add(IntermediateRenderer* renderer);
    // Destroys the renderers from `first` on and shortens both arrays to it.
    void Clear(size_t first = 0);

    const SceneNode* GetSceneNodes() const { return m_SceneNodes.data(); }
    const AABB* GetBoundingBoxes() const { return m_BoundingBoxes.data(); }
    size_t GetRendererCount() const { return m_SceneNodes.size(); }
    RendererCullData GetCullData() const { return {m_BoundingBoxes.data(), m_SceneNodes.data(), m_SceneNodes.size()}; }

private:
    dynamic_array<SceneNode> m_SceneNodes;
    dynamic_array<AABB> m_BoundingBoxes;
};
