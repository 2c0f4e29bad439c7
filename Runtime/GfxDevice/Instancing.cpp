#include "Runtime/GfxDevice/Instancing.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
uint32_t s_Bits = 0;
uint32_t s_MaxCbSize = 0;

const char* const kBuiltinNames[5] = {"vorla_LODFadeArray", "vorla_SpriteFlipArray", "vorla_SpriteRendererColorArray",
                                      "vorla_ObjectToWorldArray", "vorla_WorldToObjectArray"};

int32_t NameToID(const char* name)
{
    const GfxShaderPropertyHooks& hooks = GetGfxShaderPropertyHooks();
    return hooks.nameToID != nullptr ? hooks.nameToID(name) : -1;
}

const char* IDToName(int32_t id)
{
    const GfxShaderPropertyHooks& hooks = GetGfxShaderPropertyHooks();
    return hooks.idToName != nullptr ? hooks.idToName(id) : "<noninit>";
}

void WarnNonArray(int32_t property, uint32_t buffer)
{
    char text[512];
    std::snprintf(text, sizeof(text), "Instancing: Ignore non-array property '%s' declared in cb '%s'.",
                  IDToName(property), IDToName(int32_t(buffer)));
    WarningString(text);
}

void RegisterCallback(void*)
{
    GlobalCallbacks::Get().graphicsCapsFinalized.Register(Instancing::OnGraphicsCapsChanged);
}

void UnregisterCallback(void*)
{
    GlobalCallbacks::Get().graphicsCapsFinalized.Unregister(Instancing::OnGraphicsCapsChanged);
}

RegisterRuntimeInitializeAndCleanup s_InstancingCallbackRegistration(RegisterCallback, UnregisterCallback, 0);
} // namespace

namespace Instancing
{
bool IsEnabled() { return (s_Bits & kEnabled) != 0; }
bool NeedsShaderWarmup()
{
    return (s_Bits & (kRuntimeSizedArrays | kRoundInstanceCountTo32)) == (kRuntimeSizedArrays | kRoundInstanceCountTo32);
}
uint32_t GetCapabilityBits() { return s_Bits; }
uint32_t GetMaxConstantBufferSize() { return s_MaxCbSize; }

void OnGraphicsCapsChanged()
{
    s_Bits = 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasInstancing)
        return;
    s_Bits = kEnabled;
    s_MaxCbSize = uint32_t(std::clamp(caps.maxConstantBufferSize, 0, 65536));
    if (s_MaxCbSize == 0)
        return;
    const GfxDevice* device = GetUncheckedRealGfxDevice();
    const int renderer = device != nullptr ? int(device->GetRenderer()) : 0;
    switch (renderer)
    {
        case 2: case 11: case 13: case 14: case 16: case 17: case 18: case 21: case 23: break;
        default: return;
    }
    s_Bits |= kRuntimeSizedArrays;
    if (renderer == 11 || renderer == 17)
        s_Bits |= kRoundInstanceCountTo32;
    if (renderer == 16 || renderer == 21)
        s_Bits |= kExactBufferSizes;
}

uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF)
        return uint16_t(sign | 0x7C00u | (mantissa != 0 ? 0x200u | (mantissa >> 13) : 0u));
    // The half's normal range: the fast form's ((e + 16) mod 32) is the half exponent here.
    if (exponent >= 113 && exponent <= 142)
        return uint16_t(sign | (((exponent + 16) & 31) << 10) | (mantissa >> 13));
    if (exponent > 142)
        return uint16_t(sign | 0x7C00u);
    // Below: a subnormal half (mantissa with its hidden bit, shifted down, truncated) or zero.
    if (exponent < 102)
        return sign;
    return uint16_t(sign | ((mantissa | 0x800000u) >> (126 - exponent)));
}
} // namespace Instancing

InstancingProps::InstancingProps() : m_Constants(kMemTempAlloc) {}

InstancingProps::Constant* InstancingProps::NewConstant(int32_t nameID, int bufferIndex, ShaderParamType type, int rows,
                                                        int columns, int stride, int offset,
                                                        const int32_t builtinNameIDs[5])
{
    size_t at = 0;
    while (at < m_Constants.size() &&
           !(m_Constants[at].bufferIndex >= bufferIndex && m_Constants[at].offset >= offset))
        ++at;
    if (at < m_Constants.size() && m_Constants[at].bufferIndex == bufferIndex && m_Constants[at].offset == offset)
        return nullptr;
    Constant* c = m_Constants.insert(m_Constants.begin() + at, Constant{});
    c->nameID = nameID;
    c->bufferIndex = uint8_t(bufferIndex);
    int builtin = Instancing::kBuiltinNone;
    for (int i = 0; i < 5 && nameID != -1; ++i)
        if (builtinNameIDs[i] == nameID)
            builtin = i;
    uint16_t kind;
    switch (type)
    {
        case kShaderParamFloat: kind = kKindFloat; break;
        case kShaderParamHalf: kind = kKindHalf; break;
        case kShaderParamInt: case kShaderParamUInt: kind = kKindInt; break;
        default: c->packed = uint16_t(builtin); return nullptr;
    }
    const uint16_t shape = rows >= 2 ? kShapeMatrix : (columns == 1 ? kShapeScalar : kShapeVector);
    c->packed = uint16_t(builtin | (kind << 8) | (shape << 12));
    c->components = uint8_t(rows * columns);
    c->stride = uint16_t(stride != 0 ? stride : int(c->ComponentSize()) * c->components);
    c->offset = uint16_t(offset);
    return c;
}

void InstancingProps::CombineBuiltin(int a, int b, int combined)
{
    int ia = -1, ib = -1;
    for (size_t i = 0; i < m_Constants.size(); ++i)
    {
        if (m_Constants[i].BuiltinIndex() == a)
            ia = int(i);
        else if (m_Constants[i].BuiltinIndex() == b)
            ib = int(i);
    }
    if (ia < 0 || ib < 0)
        return;
    Constant& ca = m_Constants[ia];
    Constant& cb = m_Constants[ib];
    if (ca.bufferIndex != cb.bufferIndex || ca.stride != cb.stride || ca.Kind() != cb.Kind() || cb.offset != ca.End())
        return;
    ca.packed |= 0x80;
    cb.packed |= 0x80;
    Constant merged = {};
    merged.nameID = -1;
    merged.bufferIndex = ca.bufferIndex;
    merged.packed = uint16_t(combined | (ca.Kind() << 8));
    merged.components = uint8_t(ca.components + cb.components);
    merged.stride = ca.stride;
    merged.offset = ca.offset;
    m_Constants.insert(m_Constants.begin() + ia, merged);
}

InstancingBatcher::InstancingBatcher()
    : m_FallbackSheet(nullptr), m_RuntimeSized(false), m_MaxInstances(-1), m_BuiltinBits(0),
      m_ConstantBuffers(kMemTempAlloc), m_UpperBounds(kMemTempAlloc)
{
    Reset();
}

void InstancingBatcher::Reset()
{
    m_PropertyTypes.clear();
    m_ConstantBuffers.clear();
    m_UpperBounds.clear();
    m_Props.m_Constants.clear();
    m_MaxInstances = -1;
    m_BuiltinBits = 0;
    m_FallbackSheet = nullptr;
    m_RuntimeSized = (Instancing::GetCapabilityBits() & Instancing::kRuntimeSizedArrays) != 0;
}

int InstancingBatcher::FindOrAddConstantBuffer(CbKey key)
{
    for (size_t i = 0; i < m_ConstantBuffers.size(); ++i)
        if (m_ConstantBuffers[i] == key)
            return int(i);
    m_ConstantBuffers.push_back(key);
    return int(m_ConstantBuffers.size() - 1);
}

void InstancingBatcher::RegisterInstancingProperty(const InstancingProps::Constant* constant)
{
    if (constant == nullptr)
        return;
    if (constant->BuiltinIndex() < 5)
        m_BuiltinBits |= 1u << constant->BuiltinIndex();
    else
        m_PropertyTypes.push_unsorted(constant->nameID, PropertyType(constant->GetShape()));
}

void InstancingBatcher::FindCBUpperBoundKonsts()
{
    m_UpperBounds.resize_initialized(m_ConstantBuffers.size(), uint32_t(0));
    dynamic_array<uint32_t> ends(m_ConstantBuffers.size(), uint32_t(0), kMemTempAlloc);
    dynamic_array<bool> seen(m_ConstantBuffers.size(), false, kMemTempAlloc);
    for (uint32_t i = 0; i < m_Props.m_Constants.size(); ++i)
    {
        const InstancingProps::Constant& c = m_Props.m_Constants[i];
        if (!seen[c.bufferIndex] || c.End() > ends[c.bufferIndex])
        {
            seen[c.bufferIndex] = true;
            ends[c.bufferIndex] = c.End();
            m_UpperBounds[c.bufferIndex] = i;
        }
    }
}

void InstancingBatcher::BuildFrom(const GpuProgramParameters* const* stages, unsigned count, Object*)
{
    Reset();
    int32_t builtinIDs[5];
    for (int i = 0; i < 5; ++i)
        builtinIDs[i] = NameToID(kBuiltinNames[i]);

    for (unsigned s = 0; s < count; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const GpuProgramParameters::ConstantBuffer& cb : stages[s]->m_ConstantBuffers)
        {
            if (cb.kind != kConstantBufferInstancing)
                continue;
            if (m_RuntimeSized &&
                !(cb.valueParams.empty() && cb.structParams.size() == 1 && cb.structParams[0].arraySize == 2))
                m_RuntimeSized = false;
            const CbKey key = MakeCbKey(int32_t(cb.nameID), cb.size);
            for (const GpuProgramParameters::ValueParameter& p : cb.valueParams)
            {
                if (p.arraySize < 1)
                {
                    WarnNonArray(p.nameID, cb.nameID);
                    continue;
                }
                const int buffer = FindOrAddConstantBuffer(key);
                m_MaxInstances = m_MaxInstances < 0 ? p.arraySize : std::min(m_MaxInstances, p.arraySize);
                RegisterInstancingProperty(
                    m_Props.NewConstant(p.nameID, buffer, p.type, p.rowCount, p.colCount, 0, p.index, builtinIDs));
            }
            for (const GpuProgramParameters::StructParameter& sp : cb.structParams)
            {
                if (sp.arraySize < 1)
                {
                    WarnNonArray(sp.nameID, cb.nameID);
                    continue;
                }
                const int buffer = FindOrAddConstantBuffer(key);
                m_MaxInstances = m_MaxInstances < 0 ? sp.arraySize : std::min(m_MaxInstances, sp.arraySize);
                for (const GpuProgramParameters::StructParameter::Member& m : sp.members)
                    RegisterInstancingProperty(m_Props.NewConstant(m.nameID, buffer, m.type, m.rowCount, m.colCount,
                                                                   sp.stride, sp.offset + m.offset, builtinIDs));
            }
        }
    }
    if (m_MaxInstances < 0)
        return;

    const uint32_t spriteBits = (1u << Instancing::kBuiltinSpriteColor) | (1u << Instancing::kBuiltinSpriteFlip);
    if ((m_BuiltinBits & spriteBits) == spriteBits)
        m_Props.CombineBuiltin(Instancing::kBuiltinSpriteColor, Instancing::kBuiltinSpriteFlip,
                               Instancing::kBuiltinSpriteColorFlip);
    const uint32_t matrixBits = (1u << Instancing::kBuiltinObjectToWorld) | (1u << Instancing::kBuiltinWorldToObject);
    if ((m_BuiltinBits & matrixBits) == matrixBits)
        m_Props.CombineBuiltin(Instancing::kBuiltinObjectToWorld, Instancing::kBuiltinWorldToObject,
                               Instancing::kBuiltinObjectToWorldAndInverse);

    FindCBUpperBoundKonsts();
    if (m_RuntimeSized)
    {
        uint32_t least = UINT32_MAX;
        for (uint32_t bound : m_UpperBounds)
        {
            const InstancingProps::Constant& c = m_Props.m_Constants[bound];
            const uint32_t room = Instancing::GetMaxConstantBufferSize() > c.offset
                                      ? Instancing::GetMaxConstantBufferSize() - c.offset
                                      : 0;
            least = std::min(least, c.stride == 0 ? 0u : room / c.stride);
        }
        m_MaxInstances = int(least);
    }

    // Per-instance entries are pushed first, so dropping later duplicates keeps them.
    for (unsigned s = 0; s < count; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const GpuProgramParameters::ValueParameter& p : stages[s]->m_ValueParams)
            m_PropertyTypes.push_unsorted(p.nameID, kBatchWide);
        for (const GpuProgramParameters::ConstantBuffer& cb : stages[s]->m_ConstantBuffers)
            if (cb.kind != kConstantBufferInstancing)
                for (const GpuProgramParameters::ValueParameter& p : cb.valueParams)
                    m_PropertyTypes.push_unsorted(p.nameID, kBatchWide);
    }
    m_PropertyTypes.sort_clear_duplicates();
}

void InstancingBatcher::CalculateMappedSizes(uint32_t instances, dynamic_array<uint32_t>& sizes,
                                             dynamic_array<CbKey>& adjustedKeys, uint32_t& bindingInstances) const
{
    const uint32_t bits = Instancing::GetCapabilityBits();
    sizes.resize_uninitialized(m_ConstantBuffers.size());
    adjustedKeys.assign(m_ConstantBuffers.begin(), m_ConstantBuffers.end());
    bindingInstances = instances;
    if (m_RuntimeSized && (bits & Instancing::kRoundInstanceCountTo32) != 0)
        bindingInstances = std::min<uint32_t>(uint32_t(m_MaxInstances), (instances + 31) & ~31u);
    for (size_t i = 0; i < m_ConstantBuffers.size(); ++i)
    {
        const InstancingProps::Constant& c = m_Props.m_Constants[m_UpperBounds[i]];
        const auto need = [&](uint32_t n) { return (n == 0 ? 0 : (n - 1) * c.stride) + c.End(); };
        sizes[i] = need(instances);
        if (!m_RuntimeSized)
            continue;
        const uint32_t size = (bits & Instancing::kExactBufferSizes) != 0 ? sizes[i]
                                                                          : (need(bindingInstances) + 2047) & ~2047u;
        adjustedKeys[i] = MakeCbKey(int32_t(uint32_t(m_ConstantBuffers[i])), size);
    }
}
