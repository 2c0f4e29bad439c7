/*
 * Holds the defaults of a renderer's shared data and copies that data into a render node in three
 * steps: common fields, probes, materials. The probe step reads bounds and flags that the common
 * step wrote into the node, so the order matters. The common and material steps take references
 * for the node on the property sheet and on shared material data. FlattenToRenderQueue runs the
 * three on the main thread; the material step also has a job variant that gives up instead of
 * loading.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/ReflectionProbeSampling.h"
#include "Runtime/Camera/RenderLoops/LightProbeContext.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"

#include <cstring>

SharedRendererData::SharedRendererData(RendererType type)
    : staticBatchInfo{0, 0}, globalLayeringData{0x80008000u, 0xFFFFF000u}, customProperties(nullptr),
      lightmapST(1, 1, 0, 0), realtimeLightmapST(1, 1, 0, 0), lightmapIndex(0xFFFF), realtimeLightmapIndex(0xFFFF),
      lightProbeTetIndex(-1), rendererFlags(0)
{
    transformInfo.worldMatrix.SetIdentity();
    // Equal to the current matrix, so a renderer that has not been moved yet shows no motion.
    transformInfo.prevWorldMatrix.SetIdentity();
    transformInfo.worldAABB = AABB::zero;
    transformInfo.localAABB = AABB::zero;
    transformInfo.transformType = kNoScaleTransform;
    // The type shares one word with the flags and is read back through kRendererTypeMask, so a
    // type that does not fit the mask is cut.
    rendererFlags = (uint32_t(type) & kRendererTypeMask) | (1u << kShadowCastingShift) | kReceiveShadowsBit |
                    (1u << kMotionVectorShift) | kDynamicOccludeeBit;
}

BaseRenderer::BaseRenderer(RendererType type) : m_RendererData(type)
{
}

BaseRenderer::~BaseRenderer()
{
}

int BaseRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    return FlattenToRenderQueue(queue, source);
}

void BaseRenderer::RendererCullingCallback()
{
    // The callbacks of a renderer type take no arguments in this engine's
    // callback arrays, so neither the renderer nor a culling matrix travels.
    GlobalCallbacks::Get().rendererCullCallbacks[int(GetRendererType()) % int(GlobalCallbacks::kRendererTypeCount)].Invoke();
}

void BaseRenderer::RendererBecameVisible()
{
    m_RendererData.rendererFlags |= kVisibleInSceneBit;
}

void BaseRenderer::RendererBecameInvisible()
{
    m_RendererData.rendererFlags &= ~uint32_t(kVisibleInSceneBit);
}

// Call it before the frame's new world matrix is written; afterwards both matrices would be equal
// and the motion lost.
void BaseRenderer::UpdatePreviousFrameData()
{
    m_RendererData.transformInfo.prevWorldMatrix = m_RendererData.transformInfo.worldMatrix;
}

// The upper 20 bits of the word hold the group ID and the lower 12 the order, and each setter
// keeps the other's bits. ID 5 with order 3 gives 0x5003; ID bits above the twentieth are shifted
// out.
void BaseRenderer::SetSortingGroupID(unsigned, uint32_t id)
{
    uint32_t& word = m_RendererData.globalLayeringData.sortingGroup;
    word = (word & 0xFFFu) | (id << 12);
}

// The order is cut to 12 bits, so it cannot spill into the group ID: 0x1003 is stored as 3.
void BaseRenderer::SetSortingGroupOrder(unsigned, uint32_t order)
{
    uint32_t& word = m_RendererData.globalLayeringData.sortingGroup;
    word = (word & ~0xFFFu) | (order & 0xFFFu);
}

void BaseRenderer::FlattenCommonData(BaseRenderer& renderer, const TransformInfo&, float lodFade, RenderNode& node)
{
    node.meshUniqueIndex = 0;
    node.canvasSortOrder = 0;
    node.sortingBias = 0.0f;
    node.extraBatchKey = 0;
    node.batchingFlags = 0;
    node.lodMask = 0;
    // This and the probe index stay at -1 when the probe step is not run for the node.
    node.lppvHandle = -1;
    node.anchorProbeIndex = -1;

    const SharedRendererData& data = renderer.m_RendererData;
    node.worldMatrix = data.transformInfo.worldMatrix;
    node.prevWorldMatrix = data.transformInfo.prevWorldMatrix;
    node.worldAABB = data.transformInfo.worldAABB;
    node.localAABB = data.transformInfo.localAABB;
    node.transformType = data.transformInfo.transformType;
    node.staticBatchInfo = data.staticBatchInfo;
    node.globalLayeringData = data.globalLayeringData;
    node.customProperties = data.customProperties;
    node.lightmapST = data.lightmapST;
    node.realtimeLightmapST = data.realtimeLightmapST;
    node.lightmapIndex = data.lightmapIndex;
    node.realtimeLightmapIndex = data.realtimeLightmapIndex;
    node.lightProbeTetIndex = data.lightProbeTetIndex;
    node.rendererFlags = data.rendererFlags & kRendererFlagsMask;

    if (node.customProperties != nullptr)
    {
        // The node takes its own reference, so the sheet stays alive even if the renderer lets go
        // of it first. Both hashes are stored beside it; without a sheet they are 0.
        node.customProperties->Retain();
        node.customPropertiesHash[0] = node.customProperties->GetLayoutHash();
        node.customPropertiesHash[1] = node.customProperties->GetValueHash();
    }
    else
    {
        node.customPropertiesHash[0] = 0;
        node.customPropertiesHash[1] = 0;
    }

    node.auxWord0 = 0;
    node.lodFade = lodFade;
    node.layer = uint32_t(renderer.GetLayer());
    // The type test is what makes the downcast valid: types 0 to 10 must be Renderer objects. An
    // intermediate renderer gets instance ID 0 and keeps the LOD mask of 0 set above.
    if (renderer.IsRendererComponent())
    {
        const Renderer& component = static_cast<const Renderer&>(renderer);
        uint32_t lodIndex = 0;
        uint8_t lodMask = 0;
        component.GetLODGroupIndexAndMask(&lodIndex, &lodMask);
        node.lodMask = lodMask;
        node.instanceID = component.GetInstanceID();
    }
    else
    {
        node.instanceID = 0;
    }
    node.renderer = &renderer;
}

// Must follow FlattenCommonData on the same node, whose bounds and flags it reads. It also writes
// the tet index back to the renderer, so one renderer must not be flattened by two threads at
// once.
void BaseRenderer::FlattenProbeData(BaseRenderer& renderer, const TransformInfo&, const LightProbeContext* context,
                                    RenderNode& node)
{
    Transform* anchor = static_cast<Transform*>(Object::IDToPointer(renderer.m_ProbeAnchor.GetInstanceID()));
    FindReflectionProbeFromAnchor(anchor, node.worldAABB, node.probeSampleBounds, node.anchorProbeIndex,
                                  node.anchorProbeImportance);

    const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManagerPtr();
    node.lppvHandle = volumes != nullptr ? GetLightProbeProxyVolumeHandle(volumes->GetContext(), renderer) : int16_t(-1);
    // Usage 2 needs a proxy volume. Without a handle the node falls back to usage 1, while the
    // renderer's own flags keep the 2, so a volume that appears later is picked up by the next
    // flattening.
    if (node.lppvHandle == -1 && node.GetLightProbeUsage() == 2)
        node.rendererFlags = (node.rendererFlags & ~uint32_t(kLightProbeUsageMask)) | (1u << kLightProbeUsageShift);

    // With other usages lightProbeCoords is left as it was, so readers have to look at the usage
    // first.
    const int usage = node.GetLightProbeUsage();
    if (usage != 1 && usage != 2)
        return;

    SharedRendererData& data = renderer.m_RendererData;
    // The index was given explicitly, so no search by position takes place and the renderer's
    // stored index is not overwritten.
    if (data.rendererFlags & kExplicitLightProbeBit)
    {
        CalculateExplicitLightProbeCoordinates(data.lightProbeTetIndex, node.lightProbeCoords);
        return;
    }

    const Vector3f position = anchor != nullptr ? anchor->GetPosition() : data.transformInfo.worldAABB.m_Center;
    if (context != nullptr)
        CalculateLightProbeSamplingCoordinates(*context, position, data.lightProbeTetIndex, node.lightProbeCoords);
    else
    {
        std::memset(&node.lightProbeCoords, 0, sizeof(node.lightProbeCoords));
        node.lightProbeCoords.tetIndex = -1;
    }
    // The stored index is handed to the next search as input; without a context it becomes -1.
    data.lightProbeTetIndex = node.lightProbeCoords.tetIndex;
}

// A damaged file may name an object of another class in a material slot: it
// is no material, and the slot then counts as one that does not resolve.
Material* PPtrToObjectDontLoadNoThreadCheck(PPtr<Material> material)
{
    if (material.GetInstanceID() == 0)
        return nullptr;
    return dynamic_pptr_cast<Material>(Object::IDToPointer(material.GetInstanceID()));
}

template<bool kFromJob>
bool BaseRenderer::FlattenSharedMaterialData(BaseRenderer& renderer, PerThreadPageAllocator& allocator,
                                             RenderNode& node)
{
    // One entry is filled per material slot. When the result is false the node has no materials
    // and holds no material references, so the renderer can be flattened again later. No slots at
    // all counts as success.
    const int count = renderer.GetMaterialCount();
    node.materialCount = count > 0 ? count : 0;
    if (count <= 0)
    {
        node.materials = nullptr;
        return true;
    }
    node.materials = static_cast<RenderNodeMaterial*>(AllocateFromPages(allocator, sizeof(RenderNodeMaterial) * count));
    if (node.materials == nullptr)
    {
        node.materialCount = 0;
        return false;
    }

    for (int i = 0; i < count; ++i)
    {
        const PPtr<Material> slot = renderer.GetMaterial(i);
        Material* material = kFromJob ? PPtrToObjectDontLoadNoThreadCheck(slot)
                                      : dynamic_instanceID_cast<Material>(slot.GetInstanceID());
        const SharedMaterialData* data = nullptr;
        // Slots that end up with the default material, or with none, keep -1.
        int queue = -1;
        if (material != nullptr)
        {
            data = kFromJob ? material->AcquireSharedMaterialDataFromJob() : material->AcquireSharedMaterialData();
            queue = material->GetCustomRenderQueue();
        }
        else if (!kFromJob || slot.IsNull())
        {
            // On the main thread an unresolved slot gets the default material. In a job this holds
            // for an empty slot alone: a set but unresolved one leaves data null and fails below,
            // so an unloaded material is not silently replaced.
            Material* fallback = Material::GetDefault();
            if (fallback != nullptr)
                data = kFromJob ? fallback->AcquireSharedMaterialDataFromJob() : fallback->AcquireSharedMaterialData();
        }

        // The main-thread variant stores the null and goes on. The job variant gives back what it
        // acquired before it forgets the array: a failure in slot 2 releases slots 0 and 1.
        if (kFromJob && data == nullptr)
        {
            for (int j = 0; j < i; ++j)
                if (node.materials[j].sharedMaterialData != nullptr)
                    node.materials[j].sharedMaterialData->Release();
            node.materialCount = 0;
            node.materials = nullptr;
            return false;
        }
        node.materials[i].sharedMaterialData = data;
        node.materials[i].customRenderQueue = queue;
    }
    return true;
}

// The template body lives here, so both variants are instantiated for callers elsewhere.
template bool BaseRenderer::FlattenSharedMaterialData<false>(BaseRenderer&, PerThreadPageAllocator&, RenderNode&);
template bool BaseRenderer::FlattenSharedMaterialData<true>(BaseRenderer&, PerThreadPageAllocator&, RenderNode&);

int BaseRenderer::FlattenToRenderQueue(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    const int index = source.nodeIndex;
    RenderNode& node = queue.GetNode(index);
    FlattenCommonData(*this, m_RendererData.transformInfo, source.lodFade, node);
    LightProbeContext probes;
    probes.Init();
    FlattenProbeData(*this, m_RendererData.transformInfo, &probes, node);
    // The result is not needed: after a failed allocation the node has a material count of 0 and a
    // null array.
    FlattenSharedMaterialData<false>(*this, *source.pageAllocator, node);
    // With null callbacks the node draws nothing by itself and takes no part in mesh batching
    // until a caller sets them.
    node.rendererData = nullptr;
    node.executeCallback = nullptr;
    node.auxCallback = nullptr;
    node.executeBatchedCallback = nullptr;
    node.cleanupCallback = nullptr;
    node.batchingFlags = 0;
    node.extraBatchKey = 0;
    return index;
}
