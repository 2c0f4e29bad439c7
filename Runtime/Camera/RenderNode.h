#pragma once
// The self-contained record a visible renderer is flattened into: render
// loops read only this, never the renderer component.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

class BaseRenderer;
class RenderNodeQueue;
class ShaderPropertySheet;
class PerThreadPageAllocator;
class SharedMaterialData;
struct RenderMultipleData;

struct StaticBatchInfo
{
    uint16_t firstSubMesh;
    uint16_t subMeshCount; // 0: not statically batched

    // Stored as two "UInt16" fields; the renderer's source defines the transfer.
    static const char* GetTypeString() { return "StaticBatchInfo"; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The sorting layer and order word, then the sorting group word.
struct GlobalLayeringData
{
    uint32_t layerAndOrder; // default 0x80008000
    uint32_t sortingGroup;  // bits 12-31 group ID, 0-11 order in the group; default 0xFFFFF000
};
static_assert(sizeof(GlobalLayeringData) == 8);

struct LightProbeSamplingCoordinates
{
    float weights[4];
    float extra;
    int32_t tetIndex; // -1: none; the probe index for an explicit probe
};

// One material of a node; the node holds one reference of the shared data.
struct RenderNodeMaterial
{
    const SharedMaterialData* sharedMaterialData;
    int32_t customRenderQueue; // -1: the material's own
};

// Draws one node: queue, node index, channel mask, subset index.
typedef void (*RenderNodeExecuteCallback)(const RenderNodeQueue& queue, int nodeIndex, ShaderChannelMask channels,
                                          int subsetIndex);
// Draws several nodes of one type at once.
typedef void (*RenderNodeExecuteBatchedCallback)(const RenderNodeQueue& queue, const RenderMultipleData& data,
                                                 ShaderChannelMask channels);
typedef void (*RenderNodeAuxCallback)(const RenderNodeQueue& queue, int nodeIndex);
// Releases the node's type data when the queue is cleaned.
typedef void (*RenderNodeCleanupCallback)(RenderNodeQueue& queue, int nodeIndex);

enum RendererFlagBits : uint32_t
{
    kRendererTypeMask = 0x3F,
    kShadowCastingShift = 6,
    kShadowCastingMask = 0x3u << 6,
    kReceiveShadowsBit = 1u << 8,
    kMotionVectorShift = 10,
    kMotionVectorMask = 0x3u << 10,
    kVisibleInSceneBit = 1u << 12,
    kExplicitLightProbeBit = 1u << 13,
    kReflectionProbeUsageShift = 14,
    kReflectionProbeUsageMask = 0x3u << 14,
    kLightProbeUsageShift = 16,
    kLightProbeUsageMask = 0x3u << 16,
    kDynamicOccludeeBit = 1u << 18,
    kRendererFlagsMask = 0xFFFFFF,
};

struct alignas(16) RenderNode
{
    Matrix4x4f worldMatrix;
    Matrix4x4f prevWorldMatrix;
    AABB worldAABB;
    AABB localAABB;
    uint32_t transformType;
    StaticBatchInfo staticBatchInfo;
    GlobalLayeringData globalLayeringData;
    ShaderPropertySheet* customProperties; // one reference held; null when none
    Vector4f lightmapST;
    Vector4f realtimeLightmapST;
    uint16_t lightmapIndex;
    uint16_t realtimeLightmapIndex;
    int32_t lightProbeTetIndex;
    uint32_t rendererFlags; // 24 bits, RendererFlagBits
    uint32_t auxWord0;
    uint32_t layer;
    int32_t materialCount;
    int32_t meshUniqueIndex;
    float lodFade;
    uint8_t lodMask;
    float sortingBias;
    uint32_t customPropertiesHash[2];
    int16_t lppvHandle;
    uint16_t canvasSortOrder;
    int16_t anchorProbeIndex;
    int16_t anchorProbeImportance;
    AABB probeSampleBounds;
    LightProbeSamplingCoordinates lightProbeCoords;
    RenderNodeMaterial* materials; // materialCount entries in the queue's pages
    void* rendererData;            // type data in the queue's pages
    RenderNodeExecuteCallback executeCallback;
    RenderNodeAuxCallback auxCallback;
    RenderNodeExecuteBatchedCallback executeBatchedCallback;
    RenderNodeCleanupCallback cleanupCallback;
    uint32_t batchingFlags;
    uint32_t extraBatchKey;
    int32_t instanceID; // 0 for intermediate renderers
    BaseRenderer* renderer;

    int GetRendererType() const { return int(rendererFlags & kRendererTypeMask); }
    int GetLightProbeUsage() const { return int((rendererFlags & kLightProbeUsageMask) >> kLightProbeUsageShift); }
};

// What the deprecated per-renderer path hands to AddAsRenderNode.
struct DeprecatedSourceData
{
    BaseRenderer* renderer;
    float lodFade;
    int nodeIndex; // where to write
    PerThreadPageAllocator* pageAllocator;

    // Bytes (rounded up to 8) from the extraction's page memory; they live as
    // long as the queue's pages. Null when the pages are exhausted.
    void* ReserveAdditionalData(size_t size) const;
};

// Carves size bytes, rounded up to `granule`, from the thread's current page,
// taking a new page of at least 32 KiB when it does not fit. Null when the
// page allocator is out of pages.
void* AllocateFromPages(PerThreadPageAllocator& allocator, size_t size, size_t granule = 16);
