/*
 * Sets up one-frame renderers and keeps them in lists of parallel arrays that culling can read. A
 * renderer is created, given its transform, bounds and flags by Initialize, and only then passed
 * to Add, which copies its layer, masks and world bounds, so later changes do not reach the list.
 * Clear, also run by the list's destructor, destroys the renderers through their virtual Destroy.
 */
#include "Runtime/Camera/IntermediateRenderer.h"

#include "Runtime/Shaders/ShaderPropertySheet.h"

IntermediateRenderer::IntermediateRenderer(RendererType type) : BaseRenderer(type)
{
}

IntermediateRenderer::~IntermediateRenderer()
{
    m_RendererData.rendererFlags &= ~uint32_t(kVisibleInSceneBit);
    if (m_RendererData.customProperties != nullptr)
    {
        m_RendererData.customProperties->Release();
        m_RendererData.customProperties = nullptr;
    }
}

void IntermediateRenderer::Destroy()
{
    IntermediateRenderer* self = this;
    VORLA_DELETE(self, kMemRenderer);
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Material> material,
                                      int layer, uint64_t sceneMask, ShadowCastingMode shadowCasting,
                                      bool receiveShadows)
{
    m_Material = material;
    // The unsigned cast covers both ends: -1 turns into a huge value and falls back to 0, just as
    // 32 does.
    m_Layer = uint32_t(layer) < 32 ? layer : 0;
    m_SceneMask = sceneMask;

    SharedRendererData& data = m_RendererData;
    data.SetFlagBits(kShadowCastingMask, kShadowCastingShift, uint32_t(shadowCasting));
    data.SetFlagBits(kReceiveShadowsBit, 8, receiveShadows ? 1 : 0);
    // Bits 9-11: no last-position data, no per-object motion vectors.
    data.rendererFlags &= ~0xE00u;

    TransformInfo& info = data.transformInfo;
    info.worldMatrix = matrix;
    info.transformType = ComputeTransformType(matrix, 1e-5f);
    info.localAABB = localBounds;
    TransformAABB(localBounds, matrix, info.worldAABB);
    RendererBecameVisible();
}

IntermediateRenderers::IntermediateRenderers(MemLabelId label) : m_SceneNodes(label), m_BoundingBoxes(label)
{
}

IntermediateRenderers::~IntermediateRenderers()
{
    Clear(0);
}

void IntermediateRenderers::Add(IntermediateRenderer* renderer)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = uint32_t(renderer->GetLayer());
    node.sceneMask = renderer->GetSceneMask();
    const uint32_t shadowCasting = renderer->GetRendererData().GetFlagBits(kShadowCastingMask, kShadowCastingShift);
    // The mode takes two bits of the node's flags, cleared first so that old bits cannot mix in.
    node.flags = (node.flags & ~(3u << kSceneNodeShadowCastingShift)) | (shadowCasting << kSceneNodeShadowCastingShift);
    m_SceneNodes.push_back(node);
    m_BoundingBoxes.push_back(renderer->GetTransformInfo().worldAABB);
}

void IntermediateRenderers::Clear(size_t first)
{
    // A larger value would make the resize below grow the arrays with uninitialised entries. With
    // five renderers, Clear(3) destroys entries 3 and 4 and keeps 0 to 2.
    if (first > m_SceneNodes.size())
        return;
    for (size_t i = first; i < m_SceneNodes.size(); ++i)
    {
        IntermediateRenderer* renderer = static_cast<IntermediateRenderer*>(m_SceneNodes[i].renderer);
        if (renderer != nullptr)
            renderer->Destroy();
    }
    m_SceneNodes.resize_uninitialized(first);
    m_BoundingBoxes.resize_uninitialized(first);
}
