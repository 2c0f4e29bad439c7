#pragma once
// GPU instancing: whether the device can instance (capability bits, set when
// the graphics capabilities are finalised), the per-instance data layout a
// shader pass's programs declare, and the sizes of the constant buffers that
// hold a batch's instance arrays. Built and used on the thread that records
// the draws.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/vector_map.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

class Object;
namespace Lumaq { struct SubPrograms; }

class GfxDevice;
class ShaderPropertySheet;
class VertexDeclaration;

// One entry of a batch: a render node and its sub-mesh.
struct BatchInstanceData
{
    uint32_t nodeIndex;
    uint32_t subMeshIndex;
};

// The fields of a render node that instancing reads.
struct InstancingNodeData
{
    Matrix4x4f worldMatrix;
    // Bit 2: the transform mirrors.
    uint32_t flags;
    // Per-object properties, or null.
    const ShaderPropertySheet* customProperties;
    // Nodes with equal hashes carry equal custom properties.
    uint32_t customPropertiesHash;
    uint32_t meshKey;
    float lodFade;
    // Drawn by the sprite renderer's draw function: then the colour and flips hold.
    bool isSprite;
    float spriteColor[4];
    uint8_t spriteFlip[2];
};

// What one instanced draw needs of a mesh's sub-mesh.
struct InstancedMeshDraw
{
    GfxBuffer* indexBuffer;
    int indexStride;
    VertexStreamSource streams[4];
    int streamCount;
    VertexDeclaration* declaration;
    DrawBuffersRange range;
};

// Prepares the draw of a node's sub-mesh; false when there is nothing to draw.
typedef bool (*InstancingMeshCallback)(const InstancingNodeData& node, ShaderChannelMask channels,
                                       uint32_t subMeshIndex, InstancedMeshDraw& draw);

namespace Instancing
{
// A render-loop batch: nodes are indexed by the batch's node indices.
struct RenderLoopArgs
{
    const BatchInstanceData* batch;
    const InstancingNodeData* nodes;
};

// An explicit draw: the sheet's vorla_ObjectToWorldArray (or null) and the
// sheet with the other per-instance arrays.
struct DrawAPIArgs
{
    const Matrix4x4f* matrices;
    const ShaderPropertySheet* sheet;
};

// A run of a batch drawn with one call; base 0 starts a freshly mapped range.
struct DrawCall
{
    uint32_t first;
    uint32_t count;
    uint32_t baseInstance;
    bool meshChanged;
};

// Splits a batch where the mesh or sub-mesh changes and where a mapped
// range holds maxPerDraw instances.
void SplitIntoDrawCalls(const RenderLoopArgs& args, uint32_t count, uint32_t maxPerDraw, dynamic_array<DrawCall>& out);
} // namespace Instancing

// What instanced draws ask of the shader side. Null member: nothing.
struct GfxInstancingHooks
{
    // Hands the device a temporary sheet holding vorla_BaseInstanceID and,
    // when source is given, the source's properties the batcher marks batch-wide.
    void (*applyInstancingProperties)(GfxDevice& device, const class InstancingBatcher& batcher,
                                      const ShaderPropertySheet* source, float baseInstanceID);
    // Property `index` of a sheet: its name id, kind (ShaderPropertyKind) and
    // array size; false past the last one. Null: a sheet holds nothing.
    bool (*sheetProperty)(const ShaderPropertySheet* sheet, int index, int32_t* nameID, int32_t* kind,
                          int32_t* arraySize);
};
void SetGfxInstancingHooks(const GfxInstancingHooks& hooks);
const GfxInstancingHooks& GetGfxInstancingHooks();

namespace Instancing
{
enum CapabilityBits : uint32_t
{
    kEnabled = 1,
    kRuntimeSizedArrays = 2,
    kRoundInstanceCountTo32 = 4,
    kExactBufferSizes = 8,
};

enum BuiltinProp : uint8_t
{
    kBuiltinLODFade = 0,
    kBuiltinSpriteFlip = 1,
    kBuiltinSpriteColor = 2,
    kBuiltinObjectToWorld = 3,
    kBuiltinWorldToObject = 4,
    kBuiltinSpriteColorFlip = 5,
    kBuiltinObjectToWorldAndInverse = 6,
    kBuiltinNone = 127,
};

bool IsEnabled();
bool NeedsShaderWarmup();
uint32_t GetCapabilityBits();
// The device's maximum constant-buffer size, at most 65536.
uint32_t GetMaxConstantBufferSize();
// Recomputes the bits from the capabilities and the device's renderer.
void OnGraphicsCapsChanged();

// The half of a float as instance data stores it: the mantissa truncated.
// Exponents beyond the half's range give zero or a subnormal below, infinity
// above; infinities and NaN keep their kind.
uint16_t FloatToHalf(float value);
} // namespace Instancing

// 64-bit constant-buffer key: name id low, size in bytes high.
typedef uint64_t CbKey;
inline CbKey MakeCbKey(int32_t nameID, uint32_t size) { return (uint64_t(size) << 32) | uint32_t(nameID); }
inline uint32_t CbKeySize(CbKey key) { return uint32_t(key >> 32); }

class InstancingProps
{
public:
    enum DataKind { kKindFloat = 0, kKindHalf = 1, kKindInt = 2 };
    enum Shape { kShapeScalar = 0, kShapeVector = 1, kShapeMatrix = 2 };

    struct Constant
    {
        int32_t nameID;
        uint8_t bufferIndex;
        // Bits 0-6 built-in index, bit 7 combined, 8-11 data kind, 12-13 shape.
        uint16_t packed;
        uint8_t components;
        uint16_t offset;
        uint16_t stride;

        int BuiltinIndex() const { return packed & 0x7F; }
        bool IsCombined() const { return (packed & 0x80) != 0; }
        DataKind Kind() const { return DataKind((packed >> 8) & 0xF); }
        Shape GetShape() const { return Shape((packed >> 12) & 0x3); }
        uint32_t ComponentSize() const { return Kind() == kKindHalf ? 2 : 4; }
        uint32_t End() const { return offset + ComponentSize() * components; }
    };

    InstancingProps();

    // Null when a constant of that buffer and offset exists, or the type has
    // no instance form (the inserted entry then stays without components).
    Constant* NewConstant(int32_t nameID, int bufferIndex, ShaderParamType type, int rows, int columns, int stride,
                          int offset, const int32_t builtinNameIDs[5]);
    void CombineBuiltin(int a, int b, int combined);

    // Writes `count` instances from `first` into the mapped buffers, one
    // block per batcher buffer; values no source holds come from `fallback`.
    // Any thread: reads only its arguments.
    void FillInstanceBufferDispatchConstants(void* const* buffers, uint32_t first, uint32_t count,
                                             const ShaderPropertySheet* fallback,
                                             const Instancing::RenderLoopArgs& args) const;
    void FillInstanceBufferDispatchConstants(void* const* buffers, uint32_t first, uint32_t count,
                                             const ShaderPropertySheet* fallback,
                                             const Instancing::DrawAPIArgs& args) const;

    dynamic_array<Constant> m_Constants;
};

class InstancingBatcher
{
public:
    enum PropertyType : uint8_t { kPerInstanceScalar = 0, kPerInstanceVector = 1, kPerInstanceMatrix = 2, kBatchWide = 3 };

    InstancingBatcher();

    void Reset();
    // The stages' parameters, null for absent stages. `context` names the
    // object in warnings and may be null.
    void BuildFrom(const GpuProgramParameters* const* stages, unsigned count, Object* context);
    // The same from the parameters of the six stages a pass application chose.
    void BuildFrom(const Lumaq::SubPrograms& programs, Object* context);
    // Whether an object whose own sheet is this may join the batch: only
    // single floats, vectors and matrices, none the pass reads batch-wide or
    // as another kind.
    bool IsInstanceable(const ShaderPropertySheet& sheet) const;

    // -1: nothing declared per instance, the pass is not instanced.
    int GetMaxInstanceCount() const { return m_MaxInstances; }
    uint32_t GetBuiltinBits() const { return m_BuiltinBits; }
    bool IsRuntimeSized() const { return m_RuntimeSized; }
    const dynamic_array<CbKey>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const InstancingProps& GetProps() const { return m_Props; }
    const vector_map<int32_t, PropertyType>& GetPropertyTypes() const { return m_PropertyTypes; }

    // Bytes each buffer needs for `instances`, and with run-time sizing the
    // adjusted keys and the instance count the bindings are made for.
    void CalculateMappedSizes(uint32_t instances, dynamic_array<uint32_t>& sizes, dynamic_array<CbKey>& adjustedKeys,
                              uint32_t& bindingInstances) const;

    struct MappedBuffers
    {
        dynamic_array<void*> blocks{ kMemTempAlloc };
        dynamic_array<CbKey> keys{ kMemTempAlloc };
        dynamic_array<uint32_t> sizes{ kMemTempAlloc };
        dynamic_array<unsigned long> byteSizes{ kMemTempAlloc };
        uint32_t bindingInstances = 0;
    };
    // Maps one block per buffer for `instances`; with run-time sizing the
    // device's bindings are first adjusted to the sized keys.
    void MapConstantBuffers(GfxDevice& device, uint32_t instances, MappedBuffers& mapped) const;
    // Waits for the fence, then hands the blocks to the device.
    void UnmapConstantBuffers(GfxDevice& device, JobFence& fence, MappedBuffers& mapped) const;
    // Schedules the fill of the mapped blocks on a job thread.
    template<class Args>
    void FillInstanceBufferWithJob(JobFence& fence, const MappedBuffers& mapped, uint32_t first, uint32_t count,
                                   const Args& args) const;

    // The render loop's batch of `count` instances, split where the mesh or
    // sub-mesh changes and where a mapped range is full.
    void RenderInstances(GfxDevice& device, const Instancing::RenderLoopArgs& args, uint32_t count,
                         ShaderChannelMask channels, InstancingMeshCallback meshCallback) const;
    // An explicit draw of one mesh for every matrix of the sheet's
    // vorla_ObjectToWorldArray (none: nothing is drawn).
    void RenderInstances(GfxDevice& device, const ShaderPropertySheet& sheet, const InstancedMeshDraw& mesh,
                         ShaderChannelMask channels) const;
    // Run-time sized batchers only: maps for the maximum and fills one
    // identity instance; the caller then draws once. False otherwise.
    bool SetupForShaderWarmup(GfxDevice& device) const;
    void SetMaxInstanceCountForTests(int count) { m_MaxInstances = count; }

    const ShaderPropertySheet* m_FallbackSheet;

private:
    int FindOrAddConstantBuffer(CbKey key);
    void RegisterInstancingProperty(const InstancingProps::Constant* constant);
    void FindCBUpperBoundKonsts();
    void RestoreBindings(GfxDevice& device, const MappedBuffers& mapped) const;

    bool m_RuntimeSized;
    int m_MaxInstances;
    uint32_t m_BuiltinBits;
    vector_map<int32_t, PropertyType> m_PropertyTypes;
    dynamic_array<CbKey> m_ConstantBuffers;
    dynamic_array<uint32_t> m_UpperBounds;
    InstancingProps m_Props;
};
