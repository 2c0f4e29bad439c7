#include "Runtime/Shaders/SerializedSubProgram.h"

#include <cstring>

namespace Lumaq
{
void SerializedBindChannels::Bind(int32_t source, int32_t target)
{
    if (target != -1)
    {
        bool found = false;
        for (SerializedBindChannel& channel : m_Channels)
        {
            if (channel.target == target)
            {
                channel.source = source;
                found = true;
                break;
            }
        }
        if (!found)
        {
            SerializedBindChannel channel;
            channel.source = source;
            channel.target = target;
            m_Channels.push_back(channel);
        }
    }
    if (source >= 0 && source < 32)
        m_SourceMap |= int32_t(1u << source);
}

SerializedSubProgram::SerializedSubProgram()
{
    m_VectorParams.reserve(8);
    m_MatrixParams.reserve(4);
    m_TextureParams.reserve(4);
}

void SerializedSubProgram::SetConstBuffer(const char* name, int size)
{
    ConstantBuffer buffer;
    buffer.m_Name = name;
    buffer.m_Size = size;
    m_ConstantBuffers.push_back(std::move(buffer));
}

SerializedSubProgram::StructParameter* SerializedSubProgram::FindBelongingStructParam(const char* name,
                                                                                      const char*& memberName)
{
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr || m_ConstantBuffers.empty())
        return nullptr;
    const size_t prefix = static_cast<size_t>(dot - name);
    for (StructParameter& structParam : m_ConstantBuffers.back().m_StructParams)
    {
        if (structParam.m_Name.size() == prefix && std::strncmp(structParam.m_Name.c_str(), name, prefix) == 0)
        {
            memberName = dot + 1;
            return &structParam;
        }
    }
    return nullptr;
}

void SerializedSubProgram::AddVectorParam(const char* name, int index, int arraySize, int type, int dim)
{
    VectorParameter param;
    param.m_Index = index;
    param.m_ArraySize = arraySize;
    param.m_Type = type;
    param.m_Dim = static_cast<int8_t>(dim);
    const char* memberName = nullptr;
    if (StructParameter* owner = FindBelongingStructParam(name, memberName))
    {
        param.m_Name = memberName;
        owner->m_VectorMembers.push_back(std::move(param));
        return;
    }
    param.m_Name = name;
    if (!m_ConstantBuffers.empty())
        m_ConstantBuffers.back().m_VectorParams.push_back(std::move(param));
    else
        m_VectorParams.push_back(std::move(param));
}

void SerializedSubProgram::AddMatrixParam(const char* name, int index, int arraySize, int type, int rowCount)
{
    MatrixParameter param;
    param.m_Index = index;
    param.m_ArraySize = arraySize;
    param.m_Type = type;
    param.m_RowCount = static_cast<int8_t>(rowCount);
    const char* memberName = nullptr;
    if (StructParameter* owner = FindBelongingStructParam(name, memberName))
    {
        param.m_Name = memberName;
        owner->m_MatrixMembers.push_back(std::move(param));
        return;
    }
    param.m_Name = name;
    if (!m_ConstantBuffers.empty())
        m_ConstantBuffers.back().m_MatrixParams.push_back(std::move(param));
    else
        m_MatrixParams.push_back(std::move(param));
}

void SerializedSubProgram::AddStructParam(const char* name, int index, int arraySize, int structSize)
{
    if (m_ConstantBuffers.empty())
        return;
    StructParameter param;
    param.m_Name = name;
    param.m_Index = index;
    param.m_ArraySize = arraySize;
    param.m_StructSize = structSize;
    m_ConstantBuffers.back().m_StructParams.push_back(std::move(param));
}

void SerializedSubProgram::AddTextureParam(const char* name, int index, int samplerIndex, bool multiSampled, int dim)
{
    TextureParameter param;
    param.m_Name = name;
    param.m_Index = index;
    param.m_SamplerIndex = samplerIndex;
    param.m_MultiSampled = multiSampled;
    param.m_Dim = dim;
    m_TextureParams.push_back(std::move(param));
}

void SerializedSubProgram::AddBufferParam(const char* name, int index)
{
    BufferBinding binding;
    binding.m_Name = name;
    binding.m_Index = index;
    m_BufferParams.push_back(std::move(binding));
}

void SerializedSubProgram::BindCB(const char* name, int index)
{
    BufferBinding binding;
    binding.m_Name = name;
    binding.m_Index = index;
    m_ConstantBufferBindings.push_back(std::move(binding));
}

void SerializedSubProgram::AddUAVParam(const char* name, int index, int originalIndex)
{
    UAVParameter param;
    param.m_Name = name;
    param.m_Index = index;
    param.m_OriginalIndex = originalIndex;
    m_UAVParams.push_back(std::move(param));
}

void SerializedSubProgram::AddSamplerParam(uint32_t sampler, int bindPoint)
{
    SamplerParameter param;
    param.sampler = sampler;
    param.bindPoint = bindPoint;
    m_Samplers.push_back(param);
}
} // namespace Lumaq
