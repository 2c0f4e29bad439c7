#include "Runtime/GfxDevice/GfxDisplayList.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/ShaderPropertyHooks.h"
#include "Runtime/Math/Matrix4x4.h"

#include <algorithm>
#include <cstring>

const uint32_t kGfxPatchValueSizes[GfxPatch::kTypeCount] = {4, 16, 64, 16, 4};

namespace
{
bool IsBuiltinName(int32_t nameID)
{
    return nameID != -1 && (static_cast<uint32_t>(nameID) & 0xC0000000u) != 0;
}

// The built-in table a name id points into, as bytes, with its length.
const uint8_t* BuiltinSource(int32_t nameID, const BuiltinShaderParamValues& builtins, size_t& bytes)
{
    const uint32_t bits = static_cast<uint32_t>(nameID) & 0xC0000000u;
    const size_t index = static_cast<uint32_t>(nameID) & 0x3FFFFFFFu;
    const uint8_t* table;
    size_t stride, count;
    if (bits == 0x40000000u)
    {
        table = reinterpret_cast<const uint8_t*>(builtins.vectors);
        stride = sizeof(builtins.vectors[0]);
        count = kBuiltinVectorParamCount;
    }
    else if (bits == 0x80000000u)
    {
        table = reinterpret_cast<const uint8_t*>(builtins.matrices);
        stride = sizeof(builtins.matrices[0]);
        count = kBuiltinMatrixParamCount;
    }
    else
    {
        table = reinterpret_cast<const uint8_t*>(builtins.texEnvs);
        stride = sizeof(builtins.texEnvs[0]);
        count = kBuiltinTexEnvParamCount;
    }
    if (index >= count)
    {
        bytes = 0;
        return nullptr;
    }
    bytes = (count - index) * stride;
    return table + index * stride;
}
} // namespace

uint32_t FetchPatchValue(const GfxPatch& patch, GfxPatch::Type type, void* destination,
                         const BuiltinShaderParamValues& builtins, const ShaderPropertySheet& sheet)
{
    const GfxShaderPropertyHooks& hooks = GetGfxShaderPropertyHooks();
    if (type == GfxPatch::kTypeTexture)
    {
        GfxTextureParam* out = static_cast<GfxTextureParam*>(destination);
        *out = GfxTextureParam();
        // A built-in binding is a texture environment like a sheet's and is
        // prepared the same way, so an empty one gets the default texture.
        const bool builtin = IsBuiltinName(patch.nameID);
        const void* texEnv = nullptr;
        if (builtin)
        {
            size_t bytes = 0;
            texEnv = BuiltinSource(patch.nameID | int32_t(0xC0000000u), builtins, bytes);
        }
        else if (hooks.findTexEnv != nullptr)
            texEnv = hooks.findTexEnv(&sheet, patch.nameID);
        if (texEnv == nullptr)
            return 0;
        out->textureUnit = patch.textureUnit;
        out->samplerUnit = patch.samplerUnit;
        if (hooks.prepareTexEnv != nullptr)
            hooks.prepareTexEnv(texEnv, patch.textureUnit, patch.samplerUnit, false, out);
        else if (builtin)
            memcpy(&out->textureID, texEnv, sizeof(out->textureID));
        return 1;
    }
    if (type == GfxPatch::kTypeBuffer)
    {
        const ComputeBufferID* id =
            hooks.findComputeBuffer != nullptr ? hooks.findComputeBuffer(&sheet, patch.nameID) : nullptr;
        const uint32_t value = id != nullptr ? id->m_ID : 0;
        memcpy(destination, &value, sizeof(value));
        return id != nullptr ? 1 : 0;
    }

    const uint32_t size = kGfxPatchValueSizes[type];
    const uint32_t count = patch.elementCount;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t copied = 0;
    if (IsBuiltinName(patch.nameID))
    {
        size_t bytes = 0;
        const uint8_t* source = BuiltinSource(patch.nameID, builtins, bytes);
        copied = uint32_t(std::min<size_t>(count, bytes / size));
        if (copied != 0)
            memcpy(out, source, size_t(copied) * size);
    }
    else if (hooks.findValue != nullptr)
    {
        int32_t arraySize = 0;
        const void* source = hooks.findValue(&sheet, patch.nameID, ShaderPropertyKind(type), &arraySize);
        if (source != nullptr)
        {
            copied = std::min<uint32_t>(count, uint32_t(std::max(arraySize, 1)));
            memcpy(out, source, size_t(copied) * size);
        }
    }
    for (uint32_t i = copied; i < count; ++i)
    {
        if (type == GfxPatch::kTypeMatrix)
            memcpy(out + size_t(i) * size, &Matrix4x4f::identity, size);
        else
            memset(out + size_t(i) * size, 0, size);
    }
    return copied;
}

void GfxDisplayList::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        GfxDisplayList* self = this;
        const MemLabelId label = m_Label;
        VORLA_DELETE(self, label);
    }
}

ThreadedDisplayList::PatchableData::PatchableData(const void* data, size_t size, const GfxPatchInfo& patchInfo)
    : bytes(kMemGfxDevice)
{
    bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    for (int type = 0; type < GfxPatch::kTypeCount; ++type)
    {
        patches[type].assign(patchInfo.patches[type].begin(), patchInfo.patches[type].end());
        counts[type] = patchInfo.counts[type];
    }
}

bool ThreadedDisplayList::PatchableData::HasPatches() const
{
    for (int type = 0; type < GfxPatch::kTypeCount; ++type)
        if (!patches[type].empty())
            return true;
    return false;
}

void ThreadedDisplayList::PatchableData::WriteParameters(ThreadedStreamBuffer& stream,
                                                         const ShaderPropertySheet& globals,
                                                         const BuiltinShaderParamValues& builtins) const
{
    for (int type = 0; type < GfxPatch::kTypeCount; ++type)
    {
        if (patches[type].empty())
            continue;
        const uint32_t size = kGfxPatchValueSizes[type];
        uint8_t* out = static_cast<uint8_t*>(stream.GetWriteDataPointer(uint32_t(counts[type] * size), 4));
        for (const GfxPatch& patch : patches[type])
        {
            FetchPatchValue(patch, GfxPatch::Type(type), out, builtins, globals);
            out += type < GfxPatch::kTypeTexture ? size_t(patch.elementCount) * size : size;
        }
    }
}

void ThreadedDisplayList::PatchableData::Patch(ThreadedStreamBuffer& stream)
{
    for (int type = 0; type < GfxPatch::kTypeCount; ++type)
    {
        if (patches[type].empty())
            continue;
        const uint32_t size = kGfxPatchValueSizes[type];
        const uint8_t* in = static_cast<const uint8_t*>(stream.GetReadDataPointer(uint32_t(counts[type] * size), 4));
        for (const GfxPatch& patch : patches[type])
        {
            const size_t length = type < GfxPatch::kTypeTexture ? size_t(patch.elementCount) * size : size;
            if (patch.bufferOffset + length <= bytes.size())
                memcpy(bytes.data() + patch.bufferOffset, in, length);
            in += length;
        }
    }
}

void ThreadedDisplayList::PatchableData::PatchImmediate(const ShaderPropertySheet& globals,
                                                        const BuiltinShaderParamValues& builtins)
{
    dynamic_array<uint8_t> value(kMemTempAlloc);
    for (int type = 0; type < GfxPatch::kTypeCount; ++type)
    {
        const uint32_t size = kGfxPatchValueSizes[type];
        for (const GfxPatch& patch : patches[type])
        {
            const size_t length = type < GfxPatch::kTypeTexture ? size_t(patch.elementCount) * size : size;
            value.resize_uninitialized(length);
            FetchPatchValue(patch, GfxPatch::Type(type), value.data(), builtins, globals);
            if (patch.bufferOffset + length <= bytes.size())
                memcpy(bytes.data() + patch.bufferOffset, value.data(), length);
        }
    }
}

ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient& client, const void* data, size_t size,
                                         const DisplayListContext& context)
    : GfxDisplayList(kMemGfxDevice), m_Client(client), m_Data(data, size, context.patchInfo),
      m_ShadersSet(context.shadersSet), m_StencilRef(context.stencilRef)
{
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        m_ActiveStages[stage] = context.stageActive[stage] ? 1 : 0;
}

void ThreadedDisplayList::Call(const ShaderPropertySheet& globals)
{
    GfxDeviceClient& client = m_Client;
    if (client.IsSerializing())
    {
        AddRef();
        ThreadedStreamBuffer& stream = *client.GetCommandQueue();
        stream.WriteValueType<int32_t>(kGfxCmd_CallDisplayList);
        stream.WriteValueType<void*>(this);
        m_Data.WriteParameters(stream, globals, client.GetBuiltinParamValues());
        client.SubmitCommands();
    }
    else
    {
        m_Data.PatchImmediate(globals, client.GetBuiltinParamValues());
        client.GetWorker()->CallImmediate(this);
    }
    if (m_ShadersSet)
    {
        DisplayListContext& context = client.GetCurrentContext();
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
            context.stageActive[stage] = m_ActiveStages[stage] != 0;
    }
    client.SetStencilRefWhenStencilWasSkipped(m_StencilRef);
}
