#pragma once
// One compiled program variant of a pass stage as the parsed shader stores
// it (selection data and a blob index), or, read from a blob entry, complete
// with code, keywords and named parameters. Records are plain values; the
// loading thread fills them, nothing shares them.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstdint>

namespace Lumaq
{
// Stored as SInt8 pairs; -1 is unset.
struct SerializedBindChannel
{
    DECLARE_SERIALIZE(ShaderBindChannel)
    int32_t source = -1;
    int32_t target = -1;
};

struct SerializedBindChannels
{
    DECLARE_SERIALIZE(ParserBindChannels)
    dynamic_array<SerializedBindChannel> m_Channels;
    int32_t m_SourceMap = 0;

    // At most one binding per target; the source's bit is always set.
    void Bind(int32_t source, int32_t target);
};

struct SerializedSubProgram
{
    DECLARE_SERIALIZE(SerializedSubProgram)

    struct VectorParameter
    {
        DECLARE_SERIALIZE(VectorParameter)
        core::string m_Name;
        int32_t m_NameIndex = -1;
        int32_t m_Index = 0;
        int32_t m_ArraySize = 0;
        int32_t m_Type = 0;
        int8_t m_Dim = 0;
    };

    struct MatrixParameter
    {
        DECLARE_SERIALIZE(MatrixParameter)
        core::string m_Name;
        int32_t m_NameIndex = -1;
        int32_t m_Index = 0;
        int32_t m_ArraySize = 0;
        int32_t m_Type = 0;
        int8_t m_RowCount = 0;
    };

    struct TextureParameter
    {
        DECLARE_SERIALIZE(TextureParameter)
        core::string m_Name;
        int32_t m_NameIndex = -1;
        int32_t m_Index = 0;
        int32_t m_SamplerIndex = -1;
        bool m_MultiSampled = false;
        int32_t m_Dim = 0;
    };

    struct BufferBinding
    {
        DECLARE_SERIALIZE(BufferBinding)
        core::string m_Name;
        int32_t m_NameIndex = -1;
        int32_t m_Index = 0;
    };

    struct StructParameter
    {
        DECLARE_SERIALIZE(StructParameter)
        core::string m_Name;
        int32_t m_NameIndex = -1;
        int32_t m_Index = 0;
        int32_t m_ArraySize = 0;
        int32_t m_StructSize = 0;
        dynamic_array<VectorParameter> m_VectorMembers;
        dynamic_array<MatrixParameter> m_MatrixMembers;
    };

    struct ConstantBuffer
    {
        DECLARE_SERIALIZE(ConstantBuffer)
        core::string m_Name;
        int32_t m_NameIndex = -1;
        dynamic_array<MatrixParameter> m_MatrixParams;
        dynamic_array<VectorParameter> m_VectorParams;
        dynamic_array<StructParameter> m_StructParams;
        int32_t m_Size = 0;
    };

    struct UAVParameter
    {
        DECLARE_SERIALIZE(UAVParameter)
        core::string m_Name;
        int32_t m_NameIndex = -1;
        int32_t m_Index = 0;
        int32_t m_OriginalIndex = 0;
    };

    struct SamplerParameter
    {
        DECLARE_SERIALIZE(SamplerParameter)
        uint32_t sampler = 0;
        int32_t bindPoint = 0;
    };

    SerializedSubProgram();

    // The building operations of the program-data reader; each appends one entry.
    void SetConstBuffer(const char* name, int size);
    void AddVectorParam(const char* name, int index, int arraySize, int type, int dim);
    void AddMatrixParam(const char* name, int index, int arraySize, int type, int rowCount);
    // Nothing without a constant buffer.
    void AddStructParam(const char* name, int index, int arraySize, int structSize);
    void AddTextureParam(const char* name, int index, int samplerIndex, bool multiSampled, int dim);
    void AddBufferParam(const char* name, int index);
    void BindCB(const char* name, int index);
    void AddUAVParam(const char* name, int index, int originalIndex);
    void AddSamplerParam(uint32_t sampler, int bindPoint);

    int32_t m_ShaderHardwareTier = 3;
    int32_t m_GpuProgramType = 0;
    int32_t m_ShaderRequirements = 0;
    dynamic_array<uint8_t> m_ProgramCode;
    uint32_t m_BlobIndex = 0xFFFFFFFFu;
    SerializedBindChannels m_Channels;
    dynamic_array<uint16_t> m_KeywordIndices;
    ShaderKeywordSet m_KeywordSet;
    dynamic_array<VectorParameter> m_VectorParams;
    dynamic_array<MatrixParameter> m_MatrixParams;
    dynamic_array<TextureParameter> m_TextureParams;
    dynamic_array<UAVParameter> m_UAVParams;
    dynamic_array<BufferBinding> m_BufferParams;
    dynamic_array<ConstantBuffer> m_ConstantBuffers;
    dynamic_array<BufferBinding> m_ConstantBufferBindings;
    dynamic_array<SamplerParameter> m_Samplers;

private:
    // The struct of the current constant buffer named by the text before
    // the first dot, or null; memberName is then what follows the dot.
    StructParameter* FindBelongingStructParam(const char* name, const char*& memberName);
};

// A stored SInt8 field whose member is wider: truncated when written,
// sign-extended when read; an absent field keeps the member.
template<class TransferFunction, class T>
void TransferAsSInt8(TransferFunction& transfer, T& member, const char* name)
{
    int8_t stored = static_cast<int8_t>(member);
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::IsReading())
        member = static_cast<T>(stored);
}

template<class TransferFunction>
void SerializedBindChannel::Transfer(TransferFunction& transfer)
{
    TransferAsSInt8(transfer, source, "source");
    TransferAsSInt8(transfer, target, "target");
}

template<class TransferFunction>
void SerializedBindChannels::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_SourceMap, "m_SourceMap");
}

template<class TransferFunction>
void SerializedSubProgram::VectorParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferAsSInt8(transfer, m_Type, "m_Type");
    transfer.Transfer(m_Dim, "m_Dim");
    transfer.Align();
}

template<class TransferFunction>
void SerializedSubProgram::MatrixParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    TransferAsSInt8(transfer, m_Type, "m_Type");
    transfer.Transfer(m_RowCount, "m_RowCount");
    transfer.Align();
}

template<class TransferFunction>
void SerializedSubProgram::TextureParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
    transfer.Transfer(m_MultiSampled, "m_MultiSampled");
    TransferAsSInt8(transfer, m_Dim, "m_Dim");
    transfer.Align();
}

template<class TransferFunction>
void SerializedSubProgram::BufferBinding::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
}

template<class TransferFunction>
void SerializedSubProgram::StructParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    transfer.Transfer(m_StructSize, "m_StructSize");
    transfer.Transfer(m_VectorMembers, "m_VectorMembers");
    transfer.Transfer(m_MatrixMembers, "m_MatrixMembers");
}

template<class TransferFunction>
void SerializedSubProgram::ConstantBuffer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_MatrixParams, "m_MatrixParams");
    transfer.Transfer(m_VectorParams, "m_VectorParams");
    transfer.Transfer(m_StructParams, "m_StructParams");
    transfer.Transfer(m_Size, "m_Size");
}

template<class TransferFunction>
void SerializedSubProgram::UAVParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
}

template<class TransferFunction>
void SerializedSubProgram::SamplerParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}

template<class TransferFunction>
void SerializedSubProgram::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BlobIndex, "m_BlobIndex");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_KeywordIndices, "m_KeywordIndices");
    TransferAsSInt8(transfer, m_ShaderHardwareTier, "m_ShaderHardwareTier");
    TransferAsSInt8(transfer, m_GpuProgramType, "m_GpuProgramType");
    transfer.Align();
    transfer.Transfer(m_VectorParams, "m_VectorParams");
    transfer.Transfer(m_MatrixParams, "m_MatrixParams");
    transfer.Transfer(m_TextureParams, "m_TextureParams");
    transfer.Transfer(m_BufferParams, "m_BufferParams");
    transfer.Transfer(m_ConstantBuffers, "m_ConstantBuffers");
    transfer.Transfer(m_ConstantBufferBindings, "m_ConstantBufferBindings");
    transfer.Transfer(m_UAVParams, "m_UAVParams");
    transfer.Transfer(m_Samplers, "m_Samplers");
    transfer.Transfer(m_ShaderRequirements, "m_ShaderRequirements");
}
} // namespace Lumaq
