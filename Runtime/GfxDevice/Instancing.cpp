/*
 * Draws many objects with few calls by packing their per-instance values into constant buffers.
 * BuildFrom turns the instanced arrays of a program's stages into a list of constants, merges
 * neighbouring built-ins and works out how many instances fit one fill. RenderInstances cuts its
 * batch into windows of that size and, for each, maps the buffers, schedules a job that writes the
 * values, unmaps with the job's fence and draws. RestoreBindings finally undoes run-time buffer
 * sizes. The capability bits steering this come from the capabilities callback, so a batcher must
 * be built after that has run.
 */
#include "Runtime/GfxDevice/Instancing.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyHooks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Rebuilt by OnGraphicsCapsChanged. A batcher copies the run-time size bit in Reset, but reads the
// rounding and exact-size bits again at each mapping.
uint32_t s_Bits = 0;
uint32_t s_MaxCbSize = 0;

// The order must match the first five built-in indices, because NewConstant uses the position of a
// matching name as the built-in index.
const char* const kBuiltinNames[5] = {"vorla_LODFadeArray", "vorla_SpriteFlipArray", "vorla_SpriteRendererColorArray",
                                      "vorla_ObjectToWorldArray", "vorla_WorldToObjectArray"};

// Gives -1 when no hook is installed; NewConstant never matches that value against a built-in.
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

// Ties the registration to the runtime's start-up and clean-up, so the bits are computed whenever
// the finished capability record is announced.
RegisterRuntimeInitializeAndCleanup s_InstancingCallbackRegistration(RegisterCallback, UnregisterCallback, 0);
} // namespace

namespace Instancing
{
bool IsEnabled() { return (s_Bits & kEnabled) != 0; }
bool NeedsShaderWarmup()
{
    // Both bits are required: rounding alone changes nothing for a batcher whose buffers keep
    // their declared sizes.
    return (s_Bits & (kRuntimeSizedArrays | kRoundInstanceCountTo32)) == (kRuntimeSizedArrays | kRoundInstanceCountTo32);
}
uint32_t GetCapabilityBits() { return s_Bits; }
uint32_t GetMaxConstantBufferSize() { return s_MaxCbSize; }

void OnGraphicsCapsChanged()
{
    // Cleared before the instancing test, so bits from an earlier device do not survive on one
    // without instancing.
    s_Bits = 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasInstancing)
        return;
    s_Bits = kEnabled;
    s_MaxCbSize = uint32_t(std::clamp(caps.maxConstantBufferSize, 0, 65536));
    // Without a known buffer limit no run-time instance count can be computed, so instancing stays
    // enabled with the declared array sizes only.
    if (s_MaxCbSize == 0)
        return;
    const GfxDevice* device = GetUncheckedRealGfxDevice();
    // A missing device becomes 0, which takes the default branch and leaves only the enabled bit
    // set.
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

// Converts by bit manipulation and truncates the mantissa instead of rounding. For 1.0 the
// exponent field is 127, (127 + 16) & 31 is 15, and 15 << 10 gives 0x3C00.
uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    // Copying the bytes reads the bit pattern without breaking the aliasing rules.
    std::memcpy(&bits, &value, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    // A NaN keeps bit 0x200 set, because its mantissa could shift down to zero and turn it into an
    // infinity.
    if (exponent == 0xFF)
        return uint16_t(sign | 0x7C00u | (mantissa != 0 ? 0x200u | (mantissa >> 13) : 0u));
    // The half's normal range: the fast form's ((e + 16) mod 32) is the half exponent here.
    if (exponent >= 113 && exponent <= 142)
        return uint16_t(sign | (((exponent + 16) & 31) << 10) | (mantissa >> 13));
    // Exponent 143 means 65536 or more, past the largest finite half, so the value becomes a
    // signed infinity.
    if (exponent > 142)
        return uint16_t(sign | 0x7C00u);
    // Below: a subnormal half (mantissa with its hidden bit, shifted down, truncated) or zero.
    if (exponent < 102)
        return sign;
    // For 2 to the power -15 the exponent is 112, the shift is 14 and 0x800000 becomes 0x200,
    // which is 512 units of 2 to the power -24. At exponent 102 the shift of 24 leaves zero.
    return uint16_t(sign | ((mantissa | 0x800000u) >> (126 - exponent)));
}
} // namespace Instancing

InstancingProps::InstancingProps() : m_Constants(kMemTempAlloc) {}

// Inserts one per-instance constant and returns it, or null when there is nothing to register. The
// pointer leads into m_Constants, so it holds only until the next insertion;
// RegisterInstancingProperty uses it at once. A stride of 0 asks for tightly packed elements,
// while structure members pass the structure's stride.
InstancingProps::Constant* InstancingProps::NewConstant(int32_t nameID, int bufferIndex, ShaderParamType type, int rows,
                                                        int columns, int stride, int offset,
                                                        const int32_t builtinNameIDs[5])
{
    size_t at = 0;
    while (at < m_Constants.size() &&
           !(m_Constants[at].bufferIndex >= bufferIndex && m_Constants[at].offset >= offset))
        ++at;
    // Two stages that declare the same buffer report the same constant twice. Meeting its buffer
    // and offset here drops the second report, and the null result keeps it from being registered
    // again.
    if (at < m_Constants.size() && m_Constants[at].bufferIndex == bufferIndex && m_Constants[at].offset == offset)
        return nullptr;
    Constant* c = m_Constants.insert(m_Constants.begin() + at, Constant{});
    c->nameID = nameID;
    c->bufferIndex = uint8_t(bufferIndex);
    int builtin = Instancing::kBuiltinNone;
    // An id of -1 is left out because without a name hook the built-in ids are -1 as well, and
    // each unnamed constant would pass for a built-in.
    for (int i = 0; i < 5 && nameID != -1; ++i)
        if (builtinNameIDs[i] == nameID)
            builtin = i;
    uint16_t kind;
    switch (type)
    {
        case kShaderParamFloat: kind = kKindFloat; break;
        case kShaderParamHalf: kind = kKindHalf; break;
        case kShaderParamInt: case kShaderParamUInt: kind = kKindInt; break;
        // A type without a data kind, such as bool, leaves its entry in the list but is not
        // registered, so it sets no built-in bit and no property type.
        default: c->packed = uint16_t(builtin); return nullptr;
    }
    const uint16_t shape = rows >= 2 ? kShapeMatrix : (columns == 1 ? kShapeScalar : kShapeVector);
    // The built-in index sits in the low byte, the data kind from bit 8 and the shape from bit 12.
    // Bit 0x80 of the low byte stays free for CombineBuiltin's mark.
    c->packed = uint16_t(builtin | (kind << 8) | (shape << 12));
    c->components = uint8_t(rows * columns);
    // With 4-byte components a 4x4 matrix gets 4 * 16 = 64 bytes and a three-component vector gets
    // 12.
    c->stride = uint16_t(stride != 0 ? stride : int(c->ComponentSize()) * c->components);
    c->offset = uint16_t(offset);
    return c;
}

// Merges two built-ins that lie side by side in the same element, so that one write per instance
// covers both. Two float matrices at offsets 0 and 64 of a structure with stride 128 become one
// entry of 32 components at offset 0. As two separate arrays of 100 matrices the second starts at
// 6400, not 64, and nothing is merged.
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
    // The order counts: b must begin exactly where a ends, because the merged value is written as
    // a's components followed by b's.
    if (ca.bufferIndex != cb.bufferIndex || ca.stride != cb.stride || ca.Kind() != cb.Kind() || cb.offset != ca.End())
        return;
    // The halves stay in the list, only marked. The render-loop fill skips them, while the sheet
    // fill still writes the sprite halves from their own names.
    ca.packed |= 0x80;
    cb.packed |= 0x80;
    Constant merged = {};
    // The merged entry has no shader name, so no property sheet can supply its value.
    merged.nameID = -1;
    merged.bufferIndex = ca.bufferIndex;
    merged.packed = uint16_t(combined | (ca.Kind() << 8));
    merged.components = uint8_t(ca.components + cb.components);
    merged.stride = ca.stride;
    merged.offset = ca.offset;
    // The insertion shifts later entries and may move the storage, so ca and cb must not be used
    // after it, nor any index taken before it.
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
    // -1 means that no instanced array has been found yet; the draw methods treat it like 0 and
    // draw nothing.
    m_MaxInstances = -1;
    m_BuiltinBits = 0;
    m_FallbackSheet = nullptr;
    // Starts from what the device allows; BuildFrom can only withdraw it again.
    m_RuntimeSized = (Instancing::GetCapabilityBits() & Instancing::kRuntimeSizedArrays) != 0;
}

// The key holds name and size, so a buffer that two stages declare alike gets one index, and the
// same name with another size gets its own. The index also addresses m_UpperBounds and the mapped
// blocks, so entries must not be reordered.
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
    // Built-ins only set a bit and stay out of the property types, so IsInstanceable ignores their
    // names unless they are also declared outside an instancing buffer.
    if (constant->BuiltinIndex() < 5)
        m_BuiltinBits |= 1u << constant->BuiltinIndex();
    else
        m_PropertyTypes.push_unsorted(constant->nameID, PropertyType(constant->GetShape()));
}

// Finds for each buffer the constant that reaches furthest into an element; its end and stride
// give the bytes needed for any instance count. It stores indices into m_Constants, so it has to
// run after the merging.
void InstancingBatcher::FindCBUpperBoundKonsts()
{
    m_UpperBounds.resize_initialized(m_ConstantBuffers.size(), uint32_t(0));
    dynamic_array<uint32_t> ends(m_ConstantBuffers.size(), uint32_t(0), kMemTempAlloc);
    dynamic_array<bool> seen(m_ConstantBuffers.size(), false, kMemTempAlloc);
    for (uint32_t i = 0; i < m_Props.m_Constants.size(); ++i)
    {
        const InstancingProps::Constant& c = m_Props.m_Constants[i];
        // The seen flag records a buffer's first constant whatever its end is; on a tie the
        // earlier entry stays.
        if (!seen[c.bufferIndex] || c.End() > ends[c.bufferIndex])
        {
            seen[c.bufferIndex] = true;
            ends[c.bufferIndex] = c.End();
            m_UpperBounds[c.bufferIndex] = i;
        }
    }
}

void InstancingBatcher::BuildFrom(const Lumaq::SubPrograms& programs, Object* context)
{
    GpuProgram* gpuPrograms[kShaderTypeCount] = {};
    const GpuProgramParameters* parameters[kShaderTypeCount] = {};
    const GfxDeviceShaderHooks& hooks = GetGfxDeviceShaderHooks();
    // Without the hook the parameter pointers stay null, so the batcher ends up empty and draws
    // nothing.
    if (hooks.resolveSubPrograms != nullptr)
        hooks.resolveSubPrograms(programs, gpuPrograms, parameters);
    BuildFrom(parameters, kShaderTypeCount, context);
}

// Decides whether an object with this override sheet can join a batch. It looks names up in the
// sorted property types, so it is meaningful only after BuildFrom.
bool InstancingBatcher::IsInstanceable(const ShaderPropertySheet& sheet) const
{
    const GfxInstancingHooks& hooks = GetGfxInstancingHooks();
    if (hooks.sheetProperty == nullptr)
        return true;
    int32_t nameID = 0, kind = 0, arraySize = 0;
    for (int i = 0; hooks.sheetProperty(&sheet, i, &nameID, &kind, &arraySize); ++i)
    {
        if (kind != kShaderPropertyFloat && kind != kShaderPropertyVector && kind != kShaderPropertyMatrix)
            return false;
        // An instance supplies a single element of each array, so a sheet property that is itself
        // an array cannot be packed.
        if (arraySize != 1)
            return false;
        const auto found = m_PropertyTypes.find(nameID);
        // A name that no stage reads cannot change the picture, so it does not keep the object
        // out.
        if (found == m_PropertyTypes.end())
            continue;
        // A batch-wide property has one value for the whole draw and cannot differ per object. The
        // direct comparison relies on the property types and the sheet kinds sharing their
        // numbering.
        if (found->second == kBatchWide || int32_t(found->second) != kind)
            return false;
    }
    return true;
}

// Reads the stages twice. The first pass collects the instancing buffers and the instance limit;
// the second notes the properties shared by the whole batch. Reset comes first, so a batcher can
// be rebuilt, and it clears the fallback sheet too, which has to be set afterwards.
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
            // Run-time sizes hold only if each instancing buffer consists of one structure array
            // declared with 2 elements. A single buffer of another form returns the whole batcher
            // to the declared sizes.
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
                // The smallest array sets the limit: with arrays of 500 and 250 elements one fill
                // takes 250 instances, since index 250 would lie outside the second.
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
                // Each member is addressed by its place in element 0 and the structure's stride,
                // so instance i lies at sp.offset + m.offset + i * sp.stride.
                for (const GpuProgramParameters::StructParameter::Member& m : sp.members)
                    RegisterInstancingProperty(m_Props.NewConstant(m.nameID, buffer, m.type, m.rowCount, m.colCount,
                                                                   sp.stride, sp.offset + m.offset, builtinIDs));
            }
        }
    }
    // No instanced array was found, so the limit stays at -1 and the steps below, which need at
    // least one constant, are skipped.
    if (m_MaxInstances < 0)
        return;

    // Merging is tried only when both halves were registered; colour must come before flip in the
    // buffer, as in the combined entry.
    const uint32_t spriteBits = (1u << Instancing::kBuiltinSpriteColor) | (1u << Instancing::kBuiltinSpriteFlip);
    if ((m_BuiltinBits & spriteBits) == spriteBits)
        m_Props.CombineBuiltin(Instancing::kBuiltinSpriteColor, Instancing::kBuiltinSpriteFlip,
                               Instancing::kBuiltinSpriteColorFlip);
    const uint32_t matrixBits = (1u << Instancing::kBuiltinObjectToWorld) | (1u << Instancing::kBuiltinWorldToObject);
    if ((m_BuiltinBits & matrixBits) == matrixBits)
        m_Props.CombineBuiltin(Instancing::kBuiltinObjectToWorld, Instancing::kBuiltinWorldToObject,
                               Instancing::kBuiltinObjectToWorldAndInverse);

    // Must follow the merging, which shifts the positions these bounds refer to.
    FindCBUpperBoundKonsts();
    if (m_RuntimeSized)
    {
        // The declared size is only a placeholder in this mode, so the limit comes from the
        // device. With 65536 bytes, offset 0 and stride 128 it is 512 instances; the tightest
        // buffer decides.
        uint32_t least = UINT32_MAX;
        for (uint32_t bound : m_UpperBounds)
        {
            const InstancingProps::Constant& c = m_Props.m_Constants[bound];
            const uint32_t room = Instancing::GetMaxConstantBufferSize() > c.offset
                                      ? Instancing::GetMaxConstantBufferSize() - c.offset
                                      : 0;
            // A stride of 0 yields a limit of 0, which avoids the division and makes the draw
            // methods return early.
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
    // IsInstanceable searches this list, so the unsorted pushes have to be put in order before it
    // is used.
    m_PropertyTypes.sort_clear_duplicates();
}

// Gives for each buffer the bytes to map and, with run-time sizes, the key of the buffer to bind.
// For 10 instances at stride 128 and end 128 it maps 1280 bytes; the bound size rounds up to 2048,
// or to 4096 when the count is first rounded to 32. The sizes stay unrounded, because only the
// used part is filled.
void InstancingBatcher::CalculateMappedSizes(uint32_t instances, dynamic_array<uint32_t>& sizes,
                                             dynamic_array<CbKey>& adjustedKeys, uint32_t& bindingInstances) const
{
    const uint32_t bits = Instancing::GetCapabilityBits();
    sizes.resize_uninitialized(m_ConstantBuffers.size());
    adjustedKeys.assign(m_ConstantBuffers.begin(), m_ConstantBuffers.end());
    bindingInstances = instances;
    // Rounding up may pass what the buffer can hold, so the count is capped at the limit: with a
    // limit of 500, 490 becomes 500 and not 512.
    if (m_RuntimeSized && (bits & Instancing::kRoundInstanceCountTo32) != 0)
        bindingInstances = std::min<uint32_t>(uint32_t(m_MaxInstances), (instances + 31) & ~31u);
    for (size_t i = 0; i < m_ConstantBuffers.size(); ++i)
    {
        const InstancingProps::Constant& c = m_Props.m_Constants[m_UpperBounds[i]];
        // The last instance needs only the bytes up to its furthest constant, not a whole stride.
        // The zero test keeps n - 1 from wrapping.
        const auto need = [&](uint32_t n) { return (n == 0 ? 0 : (n - 1) * c.stride) + c.End(); };
        sizes[i] = need(instances);
        if (!m_RuntimeSized)
            continue;
        const uint32_t size = (bits & Instancing::kExactBufferSizes) != 0 ? sizes[i]
                                                                          : (need(bindingInstances) + 2047) & ~2047u;
        // The low half of the key is the buffer's name, which is kept while the size is replaced.
        adjustedKeys[i] = MakeCbKey(int32_t(uint32_t(m_ConstantBuffers[i])), size);
    }
}

namespace
{
GfxInstancingHooks s_InstancingHooks = {};

// Stands in for any missing value; it is longer than the 16 floats of the largest element, so
// WriteElement cannot read past it.
const float kZeros[32] = {};

const char* const kObjectToWorldArrayName = "vorla_ObjectToWorldArray";

void WarnProperty(const char* format, int32_t nameID)
{
    char text[512];
    std::snprintf(text, sizeof(text), format, IDToName(nameID));
    WarningString(text);
}

const char* const kUnhandled = "Instancing: Unhandled property '%s'. Values are undefined.";
const char* const kUnsupported = "Instancing: Ignore property '%s' because the data type is not supported. Values are undefined.";
const char* const kNotSprite =
    "Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined.";

bool SupportedCount(const InstancingProps::Constant& c)
{
    // Integer data is accepted only up to four components, so integer matrices are refused.
    if (c.Kind() == InstancingProps::kKindInt)
        return c.components >= 1 && c.components <= 4;
    switch (c.components)
    {
        case 1: case 2: case 3: case 4: case 6: case 8: case 12: case 16: return true;
        default: return false;
    }
}

// n values of src in the constant's data kind.
void WriteValues(const InstancingProps::Constant& c, uint8_t* dst, const float* src, int n)
{
    switch (c.Kind())
    {
        case InstancingProps::kKindFloat:
            memcpy(dst, src, sizeof(float) * size_t(n));
            break;
        case InstancingProps::kKindHalf:
            for (int i = 0; i < n; ++i)
            {
                const uint16_t h = Instancing::FloatToHalf(src[i]);
                memcpy(dst + 2 * i, &h, 2);
            }
            break;
        default:
            for (int i = 0; i < n; ++i)
            {
                // The sheet holds floats, and the conversion drops the fraction: 2.9 becomes 2 and
                // -1.5 becomes -1.
                const int32_t v = int32_t(src[i]);
                memcpy(dst + 4 * i, &v, 4);
            }
            break;
    }
}

ShaderPropertyKind KindOfShape(InstancingProps::Shape shape)
{
    switch (shape)
    {
        case InstancingProps::kShapeScalar: return kShaderPropertyFloat;
        case InstancingProps::kShapeVector: return kShaderPropertyVector;
        default: return kShaderPropertyMatrix;
    }
}

// The width of an element in a sheet, which does not depend on how many components the shader
// declares: vectors take 4 floats and matrices 16.
int ElementFloats(InstancingProps::Shape shape)
{
    return shape == InstancingProps::kShapeScalar ? 1 : shape == InstancingProps::kShapeVector ? 4 : 16;
}

// A sheet's value of the constant's name and shape, with its array size.
const float* FindValue(const InstancingProps::Constant& c, const ShaderPropertySheet* sheet, int32_t* arraySize)
{
    const GfxShaderPropertyHooks& hooks = GetGfxShaderPropertyHooks();
    *arraySize = 0;
    // With no sheet or no hook the result is null and the size 0, so callers move on to their next
    // source.
    if (sheet == nullptr || hooks.findValue == nullptr)
        return nullptr;
    return static_cast<const float*>(hooks.findValue(sheet, c.nameID, KindOfShape(c.GetShape()), arraySize));
}

// Per-instance sheet first, then the fallback sheet, else zeros.
const float* FindDataSource(const InstancingProps::Constant& c, const ShaderPropertySheet* perInstance,
                            const ShaderPropertySheet* fallback)
{
    int32_t size = 0;
    if (const float* value = FindValue(c, perInstance, &size))
        return value;
    if (const float* value = FindValue(c, fallback, &size))
        return value;
    return kZeros;
}

// Writes an element into a destination of the constant's width (the element may be wider).
void WriteElement(const InstancingProps::Constant& c, uint8_t* dst, const float* element)
{
    // Starts from zeros so that components the element does not cover are defined. A
    // three-component constant takes the first 3 of the sheet's 4 floats.
    float values[32] = {};
    const int n = std::min<int>(c.components, ElementFloats(c.GetShape()));
    memcpy(values, element, sizeof(float) * size_t(n));
    WriteValues(c, dst, values, c.components);
}

// An ordinary property's count check; false (with its warning) skips it.
bool CheckOrdinary(const InstancingProps::Constant& c)
{
    if (c.components == 32)
    {
        WarnProperty(kUnhandled, c.nameID);
        return false;
    }
    if (!SupportedCount(c))
    {
        WarnProperty(kUnsupported, c.nameID);
        return false;
    }
    return true;
}

bool IsFloatOrHalf(const InstancingProps::Constant& c)
{
    return c.Kind() == InstancingProps::kKindFloat || c.Kind() == InstancingProps::kKindHalf;
}

float LODFadeValue(float fade)
{
    if (fade <= 0.0f)
        return -fade;
    return float(std::min(int(16.0f * fade), 15)) / 16.0f;
}

// Everything a fill job needs, copied so that the job does not refer to the batcher or the mapping
// record, which may be gone when it runs. The fallback sheet and the pointers inside args are not
// copied deeply; what they refer to must stay unchanged until the job has finished.
template<class Args>
struct InstanceBufferJobData
{
    dynamic_array<InstancingProps::Constant> constants;
    dynamic_array<void*> buffers;
    uint32_t first;
    uint32_t count;
    const ShaderPropertySheet* fallback;
    Args args;

    InstanceBufferJobData() : constants(kMemTempJobAlloc), buffers(kMemTempJobAlloc) {}
};

// Rebuilds the constant list on the worker and runs the fill that matches the argument type. The
// job owns its data and frees it, with the same memory label that FillInstanceBufferWithJob
// allocated it from.
template<class Args>
void InstanceBufferJob(void* userData)
{
    InstanceBufferJobData<Args>* data = static_cast<InstanceBufferJobData<Args>*>(userData);
    InstancingProps props;
    props.m_Constants.assign(data->constants.begin(), data->constants.end());
    props.FillInstanceBufferDispatchConstants(data->buffers.data(), data->first, data->count, data->fallback,
                                              data->args);
    VORLA_DELETE(data, kMemTempJobAlloc);
}
} // namespace

void SetGfxInstancingHooks(const GfxInstancingHooks& hooks)
{
    s_InstancingHooks = hooks;
}

const GfxInstancingHooks& GetGfxInstancingHooks()
{
    return s_InstancingHooks;
}

void InstancingProps::FillInstanceBufferDispatchConstants(void* const* buffers, uint32_t first, uint32_t count,
                                                          const ShaderPropertySheet* fallback,
                                                          const Instancing::RenderLoopArgs& args) const
{
    // Leaves before firstNode is formed, because an empty range has no entry to look at.
    if (count == 0)
        return;
    const InstancingNodeData& firstNode = args.nodes[args.batch[first].nodeIndex];
    for (const Constant& c : m_Constants)
    {
        // A half of a merged pair is skipped; the merged entry writes its bytes as well.
        if (c.IsCombined())
            continue;
        // Instance i counts from the start of the mapped block, while the node lookup adds first.
        // Each window therefore begins at element 0 of its buffers.
        auto destination = [&](uint32_t i) {
            return static_cast<uint8_t*>(buffers[c.bufferIndex]) + c.offset + size_t(i) * c.stride;
        };
        auto node = [&](uint32_t i) -> const InstancingNodeData& { return args.nodes[args.batch[first + i].nodeIndex]; };
        const int builtin = c.BuiltinIndex();
        if (builtin == Instancing::kBuiltinNone)
        {
            if (!CheckOrdinary(c))
                continue;
            const float* source = nullptr;
            for (uint32_t i = 0; i < count; ++i)
            {
                // The lookup is repeated only when the hash of the custom properties changes.
                // Neighbours with equal hashes must therefore hold equal values, and batches
                // ordered by their properties need fewer lookups.
                if (i == 0 || node(i).customPropertiesHash != node(i - 1).customPropertiesHash)
                    source = FindDataSource(c, node(i).customProperties, fallback);
                WriteElement(c, destination(i), source);
            }
            continue;
        }
        const bool sprite = builtin == Instancing::kBuiltinSpriteFlip || builtin == Instancing::kBuiltinSpriteColor ||
                            builtin == Instancing::kBuiltinSpriteColorFlip;
        // The built-ins write a fixed number of values, so a constant declared with another count
        // or data kind is refused here; otherwise the write would run into its neighbours.
        bool handled = false;
        switch (builtin)
        {
            case Instancing::kBuiltinLODFade:
                handled = c.Kind() == kKindFloat && c.components == 1;
                break;
            case Instancing::kBuiltinSpriteFlip:
                handled = IsFloatOrHalf(c) && c.components == 2;
                break;
            case Instancing::kBuiltinSpriteColor:
                handled = IsFloatOrHalf(c) && c.components == 4;
                break;
            case Instancing::kBuiltinSpriteColorFlip:
                handled = IsFloatOrHalf(c) && c.components == 6;
                break;
            case Instancing::kBuiltinObjectToWorld:
            case Instancing::kBuiltinWorldToObject:
                handled = c.Kind() == kKindFloat && c.components == 16;
                break;
            case Instancing::kBuiltinObjectToWorldAndInverse:
                handled = c.Kind() == kKindFloat && c.components == 32;
                break;
        }
        if (!handled)
        {
            WarnProperty(kUnhandled, c.nameID);
            continue;
        }
        // Only the first node is tested, so a batch must not mix sprites with other renderers.
        if (sprite && !firstNode.isSprite)
        {
            WarningString(kNotSprite);
            continue;
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            const InstancingNodeData& n = node(i);
            float values[32];
            // The tests below are independent, so a combined entry passes through two of them:
            // colour then flip gives 4 + 2 = 6 values, matrix then inverse 16 + 16 = 32. This is
            // the order CombineBuiltin required.
            int written = 0;
            if (builtin == Instancing::kBuiltinLODFade)
                values[written++] = LODFadeValue(n.lodFade);
            if (builtin == Instancing::kBuiltinSpriteColor || builtin == Instancing::kBuiltinSpriteColorFlip)
                for (float v : n.spriteColor)
                    values[written++] = v;
            if (builtin == Instancing::kBuiltinSpriteFlip || builtin == Instancing::kBuiltinSpriteColorFlip)
            {
                // Turns a flip flag into a sign for the axis: 0 becomes 1 and 1 becomes -1.
                values[written++] = 1.0f - 2.0f * float(n.spriteFlip[0]);
                values[written++] = 1.0f - 2.0f * float(n.spriteFlip[1]);
            }
            if (builtin == Instancing::kBuiltinObjectToWorld || builtin == Instancing::kBuiltinObjectToWorldAndInverse)
            {
                memcpy(values + written, n.worldMatrix.m_Data, 64);
                written += 16;
            }
            if (builtin == Instancing::kBuiltinWorldToObject || builtin == Instancing::kBuiltinObjectToWorldAndInverse)
            {
                Matrix4x4f inverse;
                InvertMatrix4x4_General3D(n.worldMatrix, inverse);
                memcpy(values + written, inverse.m_Data, 64);
                written += 16;
            }
            WriteValues(c, destination(i), values, written);
        }
    }
}

// Fills from a caller's sheet instead of scene nodes. The matrices come from args, with the
// inverse computed here; all other constants, including LOD fade and the sprite built-ins, are
// looked up by name as arrays.
void InstancingProps::FillInstanceBufferDispatchConstants(void* const* buffers, uint32_t first, uint32_t count,
                                                          const ShaderPropertySheet* fallback,
                                                          const Instancing::DrawAPIArgs& args) const
{
    for (const Constant& c : m_Constants)
    {
        const int builtin = c.BuiltinIndex();
        const bool spriteEntry = builtin == Instancing::kBuiltinSpriteFlip || builtin == Instancing::kBuiltinSpriteColor;
        // Merged pairs are handled in opposite ways. For sprites the halves are written and the
        // nameless merged entry is skipped; for matrices the merged entry is written and its
        // halves are skipped.
        if (builtin == Instancing::kBuiltinSpriteColorFlip || (c.IsCombined() && !spriteEntry))
            continue;
        auto destination = [&](uint32_t i) {
            return static_cast<uint8_t*>(buffers[c.bufferIndex]) + c.offset + size_t(i) * c.stride;
        };
        if (builtin == Instancing::kBuiltinObjectToWorld || builtin == Instancing::kBuiltinWorldToObject ||
            builtin == Instancing::kBuiltinObjectToWorldAndInverse)
        {
            const int expected = builtin == Instancing::kBuiltinObjectToWorldAndInverse ? 32 : 16;
            if (c.Kind() != kKindFloat || c.components != expected)
            {
                WarnProperty(kUnhandled, c.nameID);
                continue;
            }
            for (uint32_t i = 0; i < count; ++i)
            {
                Matrix4x4f matrix = Matrix4x4f::identity;
                if (args.matrices != nullptr)
                    matrix = args.matrices[first + i];
                float values[32];
                int written = 0;
                // Both tests exclude the opposite matrix, so the combined entry passes both and
                // the inverse lands behind the matrix at value 16.
                if (builtin != Instancing::kBuiltinWorldToObject)
                {
                    memcpy(values, matrix.m_Data, 64);
                    written = 16;
                }
                if (builtin != Instancing::kBuiltinObjectToWorld)
                {
                    Matrix4x4f inverse;
                    InvertMatrix4x4_General3D(matrix, inverse);
                    memcpy(values + written, inverse.m_Data, 64);
                    written += 16;
                }
                WriteValues(c, destination(i), values, written);
            }
            continue;
        }
        if (!CheckOrdinary(c))
            continue;
        int32_t arraySize = 0;
        // The arrays are looked up once per constant and indexed per instance, which suits a sheet
        // shared by the whole draw.
        const float* array = FindValue(c, args.sheet, &arraySize);
        int32_t fallbackSize = 0;
        const float* rest = FindValue(c, fallback, &fallbackSize);
        if (rest == nullptr)
            rest = kZeros;
        const int element = ElementFloats(c.GetShape());
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t index = first + i;
            // Instances past the end of the array take the first fallback element. With 100
            // values, a window from 90 with 20 instances reads indices 90 to 99 and uses the
            // fallback for the last ten.
            const float* value = array != nullptr && index < uint32_t(std::max(arraySize, 0)) ? array + size_t(index) * element : rest;
            WriteElement(c, destination(i), value);
        }
    }
}

// Cuts a batch where the mesh changes or the instance buffers are full. With a limit of 4 and
// meshes A A A B B B the records start at 0, 3 and 4: three of A at base 0, one B at base 3, then
// two of B at base 0. A base of 0 tells RenderInstances to fill the buffers again.
void Instancing::SplitIntoDrawCalls(const RenderLoopArgs& args, uint32_t count, uint32_t maxPerDraw,
                                    dynamic_array<DrawCall>& out)
{
    out.clear();
    if (count == 0)
        return;
    // The first record counts as a mesh change so that the caller fetches a mesh before its first
    // draw.
    out.push_back(DrawCall{ 0, 1, 0, true });
    for (uint32_t h = 1; h < count; ++h)
    {
        const BatchInstanceData& previous = args.batch[h - 1];
        const BatchInstanceData& current = args.batch[h];
        const bool meshChanged = args.nodes[current.nodeIndex].meshKey != args.nodes[previous.nodeIndex].meshKey ||
                                 current.subMeshIndex != previous.subMeshIndex;
        DrawCall& record = out.back();
        // Base plus count is the number of slots used since the last fill, so a window can span
        // several meshes.
        const bool full = record.baseInstance + record.count >= maxPerDraw;
        if (meshChanged || full)
            out.push_back(DrawCall{ h, 1, full ? 0 : record.baseInstance + record.count, meshChanged });
        else
            ++record.count;
    }
}

void InstancingBatcher::MapConstantBuffers(GfxDevice& device, uint32_t instances, MappedBuffers& mapped) const
{
    // Writes the sizes, keys and binding count that the calls below use, so it has to come first.
    CalculateMappedSizes(instances, mapped.sizes, mapped.keys, mapped.bindingInstances);
    // The bindings move from the declared keys to the resized ones before mapping, which uses the
    // resized keys too.
    if (m_RuntimeSized)
        device.AdjustInstancingConstantBufferBindings(m_ConstantBuffers.data(), mapped.keys.data(),
                                                      m_ConstantBuffers.size(), mapped.bindingInstances);
    mapped.blocks.resize_initialized(m_ConstantBuffers.size(), nullptr);
    mapped.byteSizes.assign(mapped.sizes.begin(), mapped.sizes.end());
    device.MapConstantBuffers(mapped.blocks.data(), mapped.keys.data(), mapped.byteSizes.data(), mapped.blocks.size());
}

// The fill job may still be writing into the blocks at this point, so the device receives its
// fence. The record must be the one filled by MapConstantBuffers.
void InstancingBatcher::UnmapConstantBuffers(GfxDevice& device, JobFence& fence, MappedBuffers& mapped) const
{
    device.UnmapConstantBuffers(fence, mapped.blocks.data(), mapped.keys.data(), mapped.byteSizes.data(),
                                mapped.blocks.size());
}

template<class Args>
void InstancingBatcher::FillInstanceBufferWithJob(JobFence& fence, const MappedBuffers& mapped, uint32_t first,
                                                  uint32_t count, const Args& args) const
{
    // Ownership passes to the scheduled job, so the data must not be touched after the call that
    // schedules it.
    InstanceBufferJobData<Args>* data = VORLA_NEW(InstanceBufferJobData<Args>, kMemTempJobAlloc)();
    data->constants.assign(m_Props.m_Constants.begin(), m_Props.m_Constants.end());
    data->buffers.assign(mapped.blocks.begin(), mapped.blocks.end());
    data->first = first;
    data->count = count;
    data->fallback = m_FallbackSheet;
    data->args = args;
    ScheduleJobInternal(fence, InstanceBufferJob<Args>, data);
}

void InstancingBatcher::RestoreBindings(GfxDevice& device, const MappedBuffers& mapped) const
{
    // The arguments are swapped against MapConstantBuffers, leading from the last resized keys
    // back to the declared ones. Empty keys mean that nothing was mapped.
    if (m_RuntimeSized && !mapped.keys.empty())
        device.AdjustInstancingConstantBufferBindings(mapped.keys.data(), m_ConstantBuffers.data(),
                                                      m_ConstantBuffers.size(), 0);
}

// Draws a batch of scene nodes, one call per record from SplitIntoDrawCalls. Buffers are filled
// per window and meshes fetched per change, so either can be reused by the next record.
void InstancingBatcher::RenderInstances(GfxDevice& device, const Instancing::RenderLoopArgs& args, uint32_t count,
                                        ShaderChannelMask channels, InstancingMeshCallback meshCallback) const
{
    // The limit must be positive from here on, since it is cast to unsigned and -1 would become a
    // huge count.
    if (m_MaxInstances <= 0 || count == 0)
        return;
    // The mode is taken from the first node alone, so the whole batch must agree on this flag.
    device.SetBackfaceMode((args.nodes[args.batch[0].nodeIndex].flags & 4) != 0);
    dynamic_array<Instancing::DrawCall> records(kMemTempAlloc);
    Instancing::SplitIntoDrawCalls(args, count, uint32_t(m_MaxInstances), records);
    const GfxInstancingHooks& hooks = GetGfxInstancingHooks();
    // Lives outside the loop because RestoreBindings needs the keys of the last mapping.
    MappedBuffers mapped;
    InstancedMeshDraw mesh = {};
    bool drawable = false;
    for (const Instancing::DrawCall& record : records)
    {
        if (record.baseInstance == 0)
        {
            // Fills the whole window at once, not just this record's instances, because records
            // with a higher base read from the same buffers.
            const uint32_t instances = std::min<uint32_t>(uint32_t(m_MaxInstances), count - record.first);
            MapConstantBuffers(device, instances, mapped);
            JobFence fence;
            FillInstanceBufferWithJob(fence, mapped, record.first, instances, args);
            UnmapConstantBuffers(device, fence, mapped);
        }
        if (record.meshChanged)
        {
            const BatchInstanceData& entry = args.batch[record.first];
            // The result stays valid for later records with the same mesh, so a mesh that cannot
            // be drawn skips all of them.
            drawable = meshCallback(args.nodes[entry.nodeIndex], channels, entry.subMeshIndex, mesh);
        }
        if (!drawable)
            continue;
        if (hooks.applyInstancingProperties != nullptr)
            hooks.applyInstancingProperties(device, *this, nullptr, float(record.baseInstance) + 0.5f);
        // The range is copied because the same mesh may serve further records with other counts
        // and bases.
        DrawBuffersRange range = mesh.range;
        range.instanceCount = record.count;
        // The back end reads the base instance from the draw-call information.
        range.drawCallInfo = record.baseInstance;
        device.DrawBuffers(mesh.indexBuffer, mesh.indexStride, mesh.streams, mesh.streamCount, &range, 1,
                           mesh.declaration, channels);
    }
    RestoreBindings(device, mapped);
}

// Draws one mesh as often as the sheet has object-to-world matrices; without that array nothing is
// drawn. The sheet is read by the fill jobs and must stay unchanged until they have finished.
void InstancingBatcher::RenderInstances(GfxDevice& device, const ShaderPropertySheet& sheet,
                                        const InstancedMeshDraw& mesh, ShaderChannelMask channels) const
{
    device.SetBackfaceMode(false);
    if (m_MaxInstances <= 0)
        return;
    const GfxShaderPropertyHooks& properties = GetGfxShaderPropertyHooks();
    int32_t count = 0;
    const Matrix4x4f* matrices = nullptr;
    if (properties.findValue != nullptr)
        matrices = static_cast<const Matrix4x4f*>(
            properties.findValue(&sheet, NameToID(kObjectToWorldArrayName), kShaderPropertyMatrix, &count));
    if (matrices == nullptr || count <= 0)
        return;
    const GfxInstancingHooks& hooks = GetGfxInstancingHooks();
    // Applied once before the loop, since each window starts at base 0 and uses the same sheet.
    if (hooks.applyInstancingProperties != nullptr)
        hooks.applyInstancingProperties(device, *this, &sheet, 0.0f);
    const Instancing::DrawAPIArgs args = { matrices, &sheet };
    MappedBuffers mapped;
    // Each window gets its own mapping and draw: 1000 matrices with a limit of 512 are drawn as
    // 512 and then 488.
    for (uint32_t start = 0; start < uint32_t(count); start += uint32_t(m_MaxInstances))
    {
        const uint32_t instances = std::min<uint32_t>(uint32_t(m_MaxInstances), uint32_t(count) - start);
        MapConstantBuffers(device, instances, mapped);
        JobFence fence;
        FillInstanceBufferWithJob(fence, mapped, start, instances, args);
        UnmapConstantBuffers(device, fence, mapped);
        DrawBuffersRange range = mesh.range;
        range.instanceCount = instances;
        device.DrawBuffers(mesh.indexBuffer, mesh.indexStride, mesh.streams, mesh.streamCount, &range, 1,
                           mesh.declaration, channels);
    }
    RestoreBindings(device, mapped);
}

// Binds buffers of the largest size with one identity instance, so a shader can be warmed up with
// run-time sized bindings. Batchers with declared sizes need no such step and return false. After
// success the resized bindings remain in force.
bool InstancingBatcher::SetupForShaderWarmup(GfxDevice& device) const
{
    if (!m_RuntimeSized || m_MaxInstances <= 0)
        return false;
    MappedBuffers mapped;
    MapConstantBuffers(device, uint32_t(m_MaxInstances), mapped);
    const Instancing::DrawAPIArgs args = { &Matrix4x4f::identity, nullptr };
    // Runs on the calling thread, so the fence passed to the unmapping can stay empty. With both
    // sheets null the ordinary properties become zero.
    m_Props.FillInstanceBufferDispatchConstants(mapped.blocks.data(), 0, 1, nullptr, args);
    JobFence none;
    UnmapConstantBuffers(device, none, mapped);
    return true;
}
