#pragma once
// The part of every renderer that culling and render-node extraction see:
// the renderer's shared data block and the flattening steps that fill a
// RenderNode. Renderer components hold it as their second base; one-frame
// intermediate renderers derive from it directly.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderNode.h"

class GameObject;
class Material;
class Transform;
class LightProbeContext;

// Renderer types 0-10 are renderer components, 11 and up intermediate ones.
enum RendererType
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererIntermediate = 11,
    kRendererTypeCount = 12,
};

struct TransformInfo
{
    Matrix4x4f worldMatrix;
    Matrix4x4f prevWorldMatrix;
    AABB worldAABB;
    AABB localAABB;
    uint32_t transformType;
};

// Copied almost verbatim into a node: the fields from staticBatchInfo up to
// and including rendererFlags mirror the node's layout.
struct SharedRendererData
{
    explicit SharedRendererData(RendererType type);

    TransformInfo transformInfo;
    StaticBatchInfo staticBatchInfo;
    GlobalLayeringData globalLayeringData;
    ShaderPropertySheet* customProperties; // reference counted; null by default
    Vector4f lightmapST;
    Vector4f realtimeLightmapST;
    uint16_t lightmapIndex;
    uint16_t realtimeLightmapIndex;
    int32_t lightProbeTetIndex;
    uint32_t rendererFlags; // RendererFlagBits

    RendererType GetRendererType() const { return RendererType(rendererFlags & kRendererTypeMask); }
    void SetFlagBits(uint32_t mask, uint32_t shift, uint32_t value)
    {
        rendererFlags = (rendererFlags & ~mask) | ((value << shift) & mask);
    }
    uint32_t GetFlagBits(uint32_t mask, uint32_t shift) const { return (rendererFlags & mask) >> shift; }
};

class BaseRenderer
{
public:
    explicit BaseRenderer(RendererType type);
    virtual ~BaseRenderer();

    virtual int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source);
    virtual void RendererCullingCallback();
    virtual void RendererBecameVisible();
    virtual void RendererBecameInvisible();
    virtual int GetLayer() const = 0;
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Material> GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    virtual int GetStaticBatchIndex() const { return 0; }
    virtual void UpdatePreviousFrameData();
    virtual int GetRenderNodeCount() const { return 1; }
    virtual uint32_t GetSortingGroupID(unsigned) const { return m_RendererData.globalLayeringData.sortingGroup >> 12; }
    virtual void SetSortingGroupID(unsigned, uint32_t id);
    virtual uint32_t GetSortingGroupOrder(unsigned) const
    {
        return m_RendererData.globalLayeringData.sortingGroup & 0xFFF;
    }
    virtual void SetSortingGroupOrder(unsigned, uint32_t order);
    virtual GlobalLayeringData GetGlobalLayeringData(unsigned) const { return m_RendererData.globalLayeringData; }
    virtual void SetGlobalLayeringData(GlobalLayeringData data, unsigned) { m_RendererData.globalLayeringData = data; }

    RendererType GetRendererType() const { return m_RendererData.GetRendererType(); }
    bool IsRendererComponent() const { return GetRendererType() < kRendererIntermediate; }
    SharedRendererData& GetRendererData() { return m_RendererData; }
    const SharedRendererData& GetRendererData() const { return m_RendererData; }
    const TransformInfo& GetTransformInfo() const { return m_RendererData.transformInfo; }
    TransformInfo& GetWritableTransformInfo() { return m_RendererData.transformInfo; }

    // Job safe: reads only the renderer's own data.
    static void FlattenCommonData(BaseRenderer& renderer, const TransformInfo& transformInfo, float lodFade,
                                  RenderNode& node);
    static void FlattenProbeData(BaseRenderer& renderer, const TransformInfo& transformInfo,
                                 const LightProbeContext* context, RenderNode& node);
    // The main-thread variant loads materials; the job variant fails (having
    // released what it took) when a material is not loaded or not built yet.
    template<bool kFromJob>
    static bool FlattenSharedMaterialData(BaseRenderer& renderer, PerThreadPageAllocator& allocator, RenderNode& node);
    // Main thread; returns the node index.
    int FlattenToRenderQueue(RenderNodeQueue& queue, const DeprecatedSourceData& source);

    int32_t m_TransformChangeFrame = 0;
    SharedRendererData m_RendererData;
    PPtr<GameObject> m_LightProbeVolumeOverride;
    PPtr<Transform> m_ProbeAnchor;
};

// Resolves through the object map only: no loading, no thread check.
Material* PPtrToObjectDontLoadNoThreadCheck(PPtr<Material> material);
