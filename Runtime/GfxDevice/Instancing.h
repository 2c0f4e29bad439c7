#pragma once
// GPU instancing: whether the device can instance (capability bits, set when
// the graphics capabilities are finalised), the per-instance data layout a
// shader pass's programs declare, and the sizes of the constant buffers that
// hold a batch's instance arrays. Built and used on the thread that records
// the draws.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/vector_map.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <cstdint>

class Object;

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

    const ShaderPropertySheet* m_FallbackSheet;

private:
    int FindOrAddConstantBuffer(CbKey key);
    void RegisterInstancingProperty(const InstancingProps::Constant* constant);
    void FindCBUpperBoundKonsts();

    bool m_RuntimeSized;
    int m_MaxInstances;
    uint32_t m_BuiltinBits;
    vector_map<int32_t, PropertyType> m_PropertyTypes;
    dynamic_array<CbKey> m_ConstantBuffers;
    dynamic_array<uint32_t> m_UpperBounds;
    InstancingProps m_Props;
};
