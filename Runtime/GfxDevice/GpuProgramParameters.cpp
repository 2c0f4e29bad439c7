/*
 * Collects a GPU program's parameters by name and serializes their current values into a byte
 * stream. The Add methods fill the lists, then UpdatePrepareValuesMaximumBufferSize sorts them
 * into float, vector and matrix runs and computes a size to reserve; it has to run before values
 * are prepared. PrepareValues writes a full stream and can note patch positions for later
 * refreshing, while PrepareOverridingValues writes only what one sheet holds. Both emit value
 * blocks, textures, buffers and samplers in that order. Property lookups go through one shared set
 * of hooks, with built-in fallbacks for some.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

#include <algorithm>
#include <cstring>

namespace
{
// Shared by all parameter objects. Every hook may be null and is tested before use, so preparation
// also works with none installed, using defaults and built-in values.
GfxShaderPropertyHooks s_Hooks = {};

// Bytes per element, indexed by ShaderPropertyKind. OnPrepareValue also casts that kind to
// GfxPatch::Type, so the two enums must agree on their first three values.
constexpr uint32_t kElementSize[3] = {4, 16, 64};

const float kDefaultFloat = 0.0f;
const Vector4f kDefaultVector(0.0f, 0.0f, 0.0f, 0.0f);
const ComputeBufferID kDefaultComputeBufferID;

const void* DefaultValue(ShaderPropertyKind kind)
{
    switch (kind)
    {
        case kShaderPropertyFloat: return &kDefaultFloat;
        case kShaderPropertyVector: return &kDefaultVector;
        default: return &Matrix4x4f::identity;
    }
}

int32_t NameToID(const char* name)
{
    // An installed hook decides alone, even for built-in names. Without one, only built-in names
    // get an id, made of a tag and an index; any other name becomes -1.
    if (s_Hooks.nameToID != nullptr)
        return s_Hooks.nameToID(name);
    int index = 0;
    if (IsVectorBuiltinParam(name, &index))
        return kBuiltinVectorNameBit | index;
    if (IsMatrixBuiltinParam(name, &index))
        return kBuiltinMatrixNameBit | index;
    if (IsTexEnvBuiltinParam(name, &index))
        return kBuiltinTexEnvNameBits | index;
    return -1;
}

void AddName(PropertyNamesSet* names, int32_t id)
{
    if (names == nullptr || s_Hooks.addNameToSet == nullptr)
        return;
    // Ids with either of the top two bits set are kept out of the set. The value -1 has both bits
    // set too, so it needs its own test to be recorded.
    if (id == -1 || static_cast<uint32_t>(id) < 0x40000000u)
        s_Hooks.addNameToSet(names, id);
}

PropertyLocation GetValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int32_t id,
                          ShaderPropertyKind kind)
{
    if (s_Hooks.getValue != nullptr)
        return s_Hooks.getValue(local, global, id, kind);
    // This must come before the tag test: -1 would otherwise end up as missing, and a missing
    // value gets a patch while an unset one does not.
    if (id == -1)
        return {DefaultValue(kind), -1, 1, kPropertySourceUnset};
    const GfxDevice* device = GetUncheckedGfxDevice();
    // The top two bits are the tag and the other 30 the index. For example, id 0x40000005 asked
    // for as a vector yields built-in vector 5; asked for as a float, it matches neither case and
    // yields the default, marked missing.
    const uint32_t bits = static_cast<uint32_t>(id) & 0xC0000000u;
    const int index = static_cast<int>(static_cast<uint32_t>(id) & 0x3FFFFFFFu);
    if (device != nullptr && kind == kShaderPropertyVector && bits == 0x40000000u && index < kBuiltinVectorParamCount)
        return {&device->GetBuiltinParamValues().vectors[index], index,
                GetBuiltinVectorParamArraySize(BuiltinShaderVectorParam(index)), kPropertySourceBuiltin};
    if (device != nullptr && kind == kShaderPropertyMatrix && bits == 0x80000000u && index < kBuiltinMatrixParamCount)
        return {&device->GetBuiltinParamValues().matrices[index], index,
                GetBuiltinMatrixParamArraySize(BuiltinShaderMatrixParam(index)), kPropertySourceBuiltin};
    return {DefaultValue(kind), -1, 1, kPropertySourceMissing};
}

template<class T>
void Append(dynamic_array<uint8_t>& out, const T& value)
{
    const size_t at = out.size();
    out.resize_uninitialized(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

template<class T>
void WriteAt(dynamic_array<uint8_t>& out, size_t at, const T& value)
{
    std::memcpy(out.data() + at, &value, sizeof(T));
}

// The run of a sorted list an entry falls into.
ShaderPropertyKind KindAt(uint32_t i, uint32_t floatCount, uint32_t vectorCount)
{
    // Works only on a list sorted by OptimizeValueParamsArray. With floatCount 2 and vectorCount
    // 3, entries 0 and 1 are floats, 2 to 4 vectors, and 5 onwards matrices.
    if (i < floatCount)
        return kShaderPropertyFloat;
    return i < floatCount + vectorCount ? kShaderPropertyVector : kShaderPropertyMatrix;
}

// One entry: the header, `available` elements from `data`, zeros up to `count`.
void WriteEntry(dynamic_array<uint8_t>& out, uint32_t index, uint32_t count, uint32_t available, const void* data,
                uint32_t elementSize)
{
    // The header packs the element count above the list index: 3 elements for entry 2 give
    // 0x00030002. Both must fit in 16 bits.
    Append(out, (count << 16) | (index & 0xFFFFu));
    const size_t at = out.size();
    out.resize_uninitialized(at + size_t(count) * elementSize);
    std::memcpy(out.data() + at, data, size_t(available) * elementSize);
    // The caller must keep available no greater than count, because the unsigned subtraction would
    // wrap to a huge size.
    std::memset(out.data() + at + size_t(available) * elementSize, 0, size_t(count - available) * elementSize);
}

// Writes an entry for every parameter, whether or not a sheet holds it, so the stream's layout
// depends only on the parameter lists. When patches is not null, it also records where each value
// that may change between replays lies.
struct FullParameterPreparer
{
    const ShaderPropertySheet* local;
    const ShaderPropertySheet* global;
    GfxPatchInfo* patches;
    unsigned long baseOffset;
    bool usedDefaultTexture;

    void AddPatch(GfxPatch::Type type, uint64_t at, int32_t nameID, int32_t sourceOffset, int32_t unit,
                  int16_t sampler, uint16_t sourceCount, uint16_t elementCount)
    {
        // Offsets count from the start of the output array, including bytes that were there
        // before, and baseOffset is added on top. With baseOffset 100 and a value at byte 12, the
        // patch points at 112.
        patches->patches[type].push_back(
            GfxPatch{baseOffset + at, nameID, sourceOffset, unit, sampler, sourceCount, elementCount});
    }

    void OnPrepareValue(dynamic_array<uint8_t>& out, uint32_t i, const GpuProgramParameters::ValueParameter& p,
                        ShaderPropertyKind kind)
    {
        const PropertyLocation loc = GetValue(local, global, p.nameID, kind);
        const uint32_t count = uint32_t(p.ElementCount());
        // A longer source array is cut to what the shader declares and a shorter one is padded
        // with zeros. If the shader wants 4 vectors and the source has 2, 32 bytes are copied and
        // 32 cleared. A defaulted matrix array therefore has identity only in its first element.
        // Clamping at 0 keeps a negative size from turning into a huge unsigned one.
        const uint32_t available = std::min<uint32_t>(count, uint32_t(std::max(loc.arraySize, 0)));
        WriteEntry(out, i, count, available, loc.data, kElementSize[kind]);
        // Local values are fixed at recording and unnamed ones can't be looked up again, so
        // neither is patched. Missing ones are, since the name may have a value by the time of
        // replay.
        if (patches == nullptr || loc.sourceKind == kPropertySourceLocal || loc.sourceKind == kPropertySourceUnset)
            return;
        // The entry is already written, so stepping back over its data finds the first value byte
        // after the header. For 3 vectors whose header is at byte 20, the array ends at 72 and the
        // patch goes to 72 - 48 = 24.
        AddPatch(GfxPatch::Type(kind), out.size() - size_t(count) * kElementSize[kind], p.nameID, loc.sourceOffset, 0,
                 0, uint16_t(loc.arraySize), uint16_t(count));
        patches->counts[kind] += count;
    }

    void OnPrepareTexture(dynamic_array<uint8_t>& out, const GpuProgramParameters::TextureParameter& t)
    {
        PropertyLocation loc = {nullptr, -1, 1, kPropertySourceMissing};
        if (s_Hooks.getTexEnv != nullptr)
            loc = s_Hooks.getTexEnv(local, global, t.nameID, t.dim, t.multisampled);
        // Unlike values and buffers, a missing texture gets no patch; it only raises the flag that
        // PrepareValues hands back to its caller.
        if (loc.sourceKind == kPropertySourceMissing)
            usedDefaultTexture = true;
        else if (patches != nullptr &&
                 (loc.sourceKind == kPropertySourceGlobal || loc.sourceKind == kPropertySourceBuiltin))
        {
            // For a built-in texture the id is rebuilt from the offset where it was found, so the
            // patch names the built-in slot directly rather than the shader's property.
            const int32_t id = loc.sourceKind == kPropertySourceBuiltin ? (loc.sourceOffset | kBuiltinTexEnvNameBits)
                                                                        : t.nameID;
            // The patch has to be added before the record is appended, while the array's size is
            // still the record's start.
            AddPatch(GfxPatch::kTypeTexture, out.size(), id, loc.sourceOffset, t.textureUnit,
                     int16_t(t.samplerUnit), 1, 1);
            patches->counts[GfxPatch::kTypeTexture] += 1;
        }
        Append(out, PrepareTexture(loc.data, t));
    }

    void OnPrepareComputeBuffer(dynamic_array<uint8_t>& out, uint32_t i, const GpuProgramParameters::BufferParameter& b)
    {
        PropertyLocation loc = {&kDefaultComputeBufferID, -1, 1,
                                b.nameID == -1 ? kPropertySourceUnset : kPropertySourceMissing};
        if (s_Hooks.getComputeBuffer != nullptr)
            loc = s_Hooks.getComputeBuffer(local, global, b.nameID);
        // The list index goes first, so the patch position taken next is that of the buffer id
        // itself and a replay leaves the index alone.
        Append(out, i);
        if (patches != nullptr && (loc.sourceKind == kPropertySourceGlobal || loc.sourceKind == kPropertySourceBuiltin ||
                                   loc.sourceKind == kPropertySourceMissing))
        {
            AddPatch(GfxPatch::kTypeBuffer, out.size(), b.nameID, loc.sourceOffset, 0, 0, 1, 1);
            patches->counts[GfxPatch::kTypeBuffer] += 1;
        }
        Append(out, static_cast<const ComputeBufferID*>(loc.data)->m_ID);
    }

    static GfxTextureParam PrepareTexture(const void* texEnv, const GpuProgramParameters::TextureParameter& t)
    {
        // Without a texture environment or the hook, the record keeps its two unit numbers and
        // zeros elsewhere, so it still takes its place in the stream.
        GfxTextureParam record = {};
        record.textureUnit = t.textureUnit;
        record.samplerUnit = t.samplerUnit;
        if (texEnv != nullptr && s_Hooks.prepareTexEnv != nullptr)
            s_Hooks.prepareTexEnv(texEnv, t.textureUnit, t.samplerUnit, t.multisampled, &record);
        return record;
    }
};

// Writes only the parameters the sheet holds and skips the rest. A reader can't count entries to
// identify them; it has to use the index in each header.
struct OverridingParameterPreparer
{
    const ShaderPropertySheet* sheet;

    void OnPrepareValue(dynamic_array<uint8_t>& out, uint32_t i, const GpuProgramParameters::ValueParameter& p,
                        ShaderPropertyKind kind)
    {
        if (s_Hooks.findValue == nullptr)
            return;
        int32_t sheetSize = 0;
        const void* data = s_Hooks.findValue(sheet, p.nameID, kind, &sheetSize);
        if (data == nullptr)
            return;
        // A reported size of 0 or less is taken as one element. The count is the smaller of the
        // two sizes, so nothing is padded and elements beyond the sheet's array are not mentioned
        // at all.
        const uint32_t count = std::min<uint32_t>(uint32_t(std::max(sheetSize, 1)), uint32_t(p.ElementCount()));
        WriteEntry(out, i, count, count, data, kElementSize[kind]);
    }
};

template<class Preparer>
void PrepareValueParameters(Preparer& preparer, dynamic_array<uint8_t>& out,
                            const dynamic_array<GpuProgramParameters::ValueParameter>& params, uint32_t floatCount,
                            uint32_t vectorCount)
{
    for (uint32_t i = 0; i < params.size(); ++i)
        preparer.OnPrepareValue(out, i, params[i], KindAt(i, floatCount, vectorCount));
    // Closes the block even when it has no entries, so blocks can be told apart by position.
    Append(out, kValueBlockEnd);
}

bool ParamLess(const GpuProgramParameters::ValueParameter& a, const GpuProgramParameters::ValueParameter& b)
{
    // Ordering by rows, then columns, then the matrix flag puts single-row scalars first, wider
    // vectors next and matrices with more rows last, which is what the run counting in
    // OptimizeValueParamsArray relies on.
    if (a.rowCount != b.rowCount)
        return a.rowCount < b.rowCount;
    if (a.colCount != b.colCount)
        return a.colCount < b.colCount;
    const bool aMatrix = (a.flags & GpuProgramParameters::ValueParameter::kMatrixFlag) != 0;
    const bool bMatrix = (b.flags & GpuProgramParameters::ValueParameter::kMatrixFlag) != 0;
    return !aMatrix && bMatrix;
}
} // namespace

// A plain unlocked copy, so it must not run while another thread is adding parameters or preparing
// values.
void SetGfxShaderPropertyHooks(const GfxShaderPropertyHooks& hooks) { s_Hooks = hooks; }
const GfxShaderPropertyHooks& GetGfxShaderPropertyHooks() { return s_Hooks; }

GpuProgramParameters::GpuProgramParameters()
    : m_FloatCount(0), m_VectorCount(0), m_MatrixCount(0), m_MaxBufferSize(0), m_ValueParams(kMemGfxDevice),
      m_TextureParams(kMemGfxDevice), m_UAVParams(kMemGfxDevice), m_BufferParams(kMemGfxDevice),
      m_Samplers(kMemGfxDevice), m_ConstantBuffers(kMemGfxDevice)
{
}

void GpuProgramParameters::AddVectorParam(const char* name, int index, int arraySize, ShaderParamType type,
                                          int colCount, int bufferIndex, int structIndex, PropertyNamesSet* names)
{
    const int32_t id = NameToID(name);
    // A struct index takes precedence and needs a valid bufferIndex as well. Otherwise a negative
    // bufferIndex means the program's own list rather than a constant buffer. Struct members do
    // not keep arraySize.
    if (structIndex >= 0)
        m_ConstantBuffers[bufferIndex].structParams[structIndex].members.push_back(
            StructParameter::Member{id, index, type, 1, uint8_t(colCount)});
    else
    {
        dynamic_array<ValueParameter>& list = bufferIndex >= 0 ? m_ConstantBuffers[bufferIndex].valueParams
                                                               : m_ValueParams;
        list.push_back(ValueParameter{id, index, arraySize, type, 1, uint8_t(colCount), 0, 0});
    }
    AddName(names, id);
}

void GpuProgramParameters::AddMatrixParam(const char* name, int index, int arraySize, ShaderParamType type,
                                          int rowCount, int colCount, int bufferIndex, int structIndex,
                                          PropertyNamesSet* names)
{
    AddMatrixParamWithFlags(name, index, arraySize, type, rowCount, colCount, bufferIndex, structIndex, names,
                            ValueParameter::kMatrixFlag);
}

void GpuProgramParameters::AddMatrixParamWithFlags(const char* name, int index, int arraySize, ShaderParamType type,
                                                   int rowCount, int colCount, int bufferIndex, int structIndex,
                                                   PropertyNamesSet* names, uint8_t flags)
{
    const int32_t id = NameToID(name);
    if (structIndex >= 0)
    {
        m_ConstantBuffers[bufferIndex].structParams[structIndex].members.push_back(
            StructParameter::Member{id, index, type, uint8_t(rowCount), uint8_t(colCount)});
        // Struct members leave here, so they are never checked for being instance matrices.
        AddName(names, id);
        return;
    }
    int slot = -1;
    if (IsShaderInstanceMatrixParam(name, &slot))
    {
        InstanceMatrixSlot& s = m_InstanceMatrices[slot];
        s.index = index;
        s.rowCount = uint16_t(rowCount);
        s.colCount = uint16_t(colCount);
        if (bufferIndex >= 0)
        {
            // The buffer's name and size are copied now, so the constant buffer has to be added
            // with its final size before its matrices.
            s.bufferNameID = m_ConstantBuffers[bufferIndex].nameID;
            s.bufferSize = m_ConstantBuffers[bufferIndex].size;
        }
        s.vectorized = (flags & ValueParameter::kVectorizedMatrixFlag) != 0 ? 1 : 0;
        // Object-to-world and world-to-object are set per instance, never from sheets.
        if (slot < 2)
            return;
    }
    dynamic_array<ValueParameter>& list = bufferIndex >= 0 ? m_ConstantBuffers[bufferIndex].valueParams
                                                           : m_ValueParams;
    list.push_back(ValueParameter{id, index, arraySize, type, uint8_t(rowCount), uint8_t(colCount), flags, 0});
    AddName(names, id);
}

void GpuProgramParameters::AddTextureParam(const char* name, int textureUnit, int samplerUnit, bool multisampled,
                                           TextureDimension dim, PropertyNamesSet* names)
{
    const int32_t id = NameToID(name);
    m_TextureParams.push_back(TextureParameter{id, textureUnit, samplerUnit, multisampled, dim});
    AddName(names, id);
}

void GpuProgramParameters::AddUAVParam(const char* name, int index, int originalIndex, PropertyNamesSet* names)
{
    const int32_t id = NameToID(name);
    m_UAVParams.push_back(UAVParameter{id, index, originalIndex});
    AddName(names, id);
}

void GpuProgramParameters::AddBufferParam(const char* name, int bindIndex, PropertyNamesSet* names, int bindIndex2,
                                          int bindIndex3)
{
    const int32_t id = NameToID(name);
    m_BufferParams.push_back(BufferParameter{id, bindIndex, bindIndex2, bindIndex3});
    AddName(names, id);
}

int GpuProgramParameters::AddConstantBuffer(const char* name, uint32_t size, int bindIndex, ConstantBufferKind kind)
{
    ConstantBuffer& cb = m_ConstantBuffers.emplace_back();
    cb.nameID = uint32_t(NameToID(name));
    // The new entry's nested arrays get their memory label here, before the Add methods push
    // anything into them.
    cb.valueParams.set_memory_label(kMemGfxDevice);
    cb.structParams.set_memory_label(kMemGfxDevice);
    cb.size = size;
    cb.bindIndex = bindIndex;
    cb.kind = kind;
    // Callers pass this index back as bufferIndex. It stays valid when the array grows, while a
    // reference to the entry might not.
    return int(m_ConstantBuffers.size() - 1);
}

int GpuProgramParameters::AddStructParam(int bufferIndex, const char* name, int offset, int stride, int arraySize)
{
    dynamic_array<StructParameter>& structs = m_ConstantBuffers[bufferIndex].structParams;
    StructParameter& s = structs.emplace_back();
    s.nameID = NameToID(name);
    s.offset = offset;
    s.stride = stride;
    s.arraySize = arraySize;
    s.members.set_memory_label(kMemGfxDevice);
    return int(structs.size() - 1);
}

void OptimizeValueParamsArray(dynamic_array<GpuProgramParameters::ValueParameter>& params, uint32_t& floatCount,
                              uint32_t& vectorCount, uint32_t& matrixCount)
{
    // Sorting changes list positions, and those positions are the indexes written to the stream. A
    // stream prepared earlier no longer matches if parameters are added and the list is sorted
    // again.
    if (params.size() >= 2)
        std::sort(params.begin(), params.end(), ParamLess);
    uint32_t i = 0;
    while (i < params.size() && params[i].colCount == 1)
        ++i;
    floatCount = i;
    while (i < params.size() && (params[i].flags & GpuProgramParameters::ValueParameter::kMatrixFlag) == 0)
        ++i;
    vectorCount = i - floatCount;
    matrixCount = uint32_t(params.size()) - i;
}

uint32_t CalculateValueParametersSize(const dynamic_array<GpuProgramParameters::ValueParameter>& params,
                                      uint32_t floatCount, uint32_t vectorCount)
{
    // Starts at 4 for the end marker; each parameter adds a 4-byte header and its elements. A
    // float with arraySize 0 and a vector array of 3 come to 4 + 8 + 52 = 64 bytes.
    uint32_t size = 4;
    for (uint32_t i = 0; i < params.size(); ++i)
    {
        const uint32_t element = kElementSize[KindAt(i, floatCount, vectorCount)];
        size += params[i].arraySize == 0 ? 4 + element : 4 + element * uint32_t(params[i].arraySize);
    }
    return size;
}

void GpuProgramParameters::UpdatePrepareValuesMaximumBufferSize()
{
    // Until this has run, the run counts from the constructor are all 0 and KindAt would treat
    // every parameter in the main list as a matrix. It has to run again after parameters are
    // added.
    OptimizeValueParamsArray(m_ValueParams, m_FloatCount, m_VectorCount, m_MatrixCount);
    uint32_t bound = CalculateValueParametersSize(m_ValueParams, m_FloatCount, m_VectorCount);
    for (ConstantBuffer& cb : m_ConstantBuffers)
    {
        OptimizeValueParamsArray(cb.valueParams, cb.floatCount, cb.vectorCount, cb.matrixCount);
        // A constant buffer that is not ordinary contributes just its 4-byte end marker, matching
        // what PrepareValues writes for it.
        bound += cb.kind != kConstantBufferOrdinary ? 4
                                                    : CalculateValueParametersSize(cb.valueParams, cb.floatCount,
                                                                                   cb.vectorCount);
    }
    // The three single 4s cover the texture count, the sampler count and the end mark of the
    // buffer section.
    bound += 16 * uint32_t(m_TextureParams.size()) + 4 + 8 * uint32_t(m_Samplers.size()) + 4 +
             20 * uint32_t(m_BufferParams.size()) + 4;
    m_MaxBufferSize = bound;
}

void GpuProgramParameters::PrepareValues(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                         dynamic_array<uint8_t>& out, unsigned long baseOffset,
                                         GfxPatchInfo* patches, bool* usedDefaultTexture) const
{
    // Reserves once for the whole stream, on top of whatever the array already holds, so the many
    // small appends need not regrow it.
    out.reserve(out.size() + m_MaxBufferSize);
    FullParameterPreparer preparer = {local, global, patches, baseOffset, false};
    PrepareValueParameters(preparer, out, m_ValueParams, m_FloatCount, m_VectorCount);
    for (const ConstantBuffer& cb : m_ConstantBuffers)
    {
        if (cb.kind != kConstantBufferOrdinary)
            Append(out, kValueBlockEnd);
        else
            PrepareValueParameters(preparer, out, cb.valueParams, cb.floatCount, cb.vectorCount);
    }

    const size_t countAt = out.size();
    Append(out, uint32_t(0));
    for (const TextureParameter& t : m_TextureParams)
        preparer.OnPrepareTexture(out, t);
    // One record was appended per texture parameter, defaults included, so the list size is the
    // exact count for the placeholder.
    WriteAt(out, countAt, uint32_t(m_TextureParams.size()));
    if (usedDefaultTexture != nullptr)
        *usedDefaultTexture = preparer.usedDefaultTexture;

    for (uint32_t i = 0; i < m_BufferParams.size(); ++i)
        preparer.OnPrepareComputeBuffer(out, i, m_BufferParams[i]);
    Append(out, kBufferSectionEnd);

    Append(out, uint32_t(m_Samplers.size()));
    for (const GfxSamplerParam& s : m_Samplers)
        Append(out, s);
}

void GpuProgramParameters::PrepareOverridingValues(const ShaderPropertySheet* sheet, dynamic_array<uint8_t>& out) const
{
    OverridingParameterPreparer preparer = {sheet};
    PrepareValueParameters(preparer, out, m_ValueParams, m_FloatCount, m_VectorCount);
    for (const ConstantBuffer& cb : m_ConstantBuffers)
    {
        // Only stereo buffers are left empty here, whereas PrepareValues empties every buffer that
        // is not ordinary.
        if (cb.kind == kConstantBufferStereo)
            Append(out, kValueBlockEnd);
        else
            PrepareValueParameters(preparer, out, cb.valueParams, cb.floatCount, cb.vectorCount);
    }

    const size_t countAt = out.size();
    Append(out, uint32_t(0));
    uint32_t written = 0;
    if (s_Hooks.findTexEnv != nullptr && s_Hooks.texEnvTexture != nullptr)
    {
        for (const TextureParameter& t : m_TextureParams)
        {
            const void* texEnv = s_Hooks.findTexEnv(sheet, t.nameID);
            if (texEnv == nullptr)
                continue;
            TextureDimension dim = kTexDimNone;
            // An environment with no texture, or one whose dimension differs from what the shader
            // declares, is passed over as if the sheet did not hold it; kTexDimAny accepts every
            // dimension.
            if (s_Hooks.texEnvTexture(texEnv, &dim).m_ID == 0 || (t.dim != kTexDimAny && t.dim != dim))
                continue;
            Append(out, FullParameterPreparer::PrepareTexture(texEnv, t));
            ++written;
        }
    }
    // The count covers only accepted textures: with 5 declared and 2 accepted it becomes 2. If
    // none was accepted, the placeholder 0 is already right.
    if (written != 0)
        WriteAt(out, countAt, written);

    if (s_Hooks.findComputeBuffer != nullptr)
    {
        for (uint32_t i = 0; i < m_BufferParams.size(); ++i)
        {
            const ComputeBufferID* id = s_Hooks.findComputeBuffer(sheet, m_BufferParams[i].nameID);
            if (id == nullptr)
                continue;
            Append(out, i);
            Append(out, id->m_ID);
        }
    }
    Append(out, kBufferSectionEnd);
    // Sheets override no samplers here, but the zero count keeps the section present, so the
    // stream has the same order of sections as a full one.
    Append(out, uint32_t(0));
}
