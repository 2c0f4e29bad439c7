// The program blob's split and the writing of parameter values into the
// device's constant buffers: the parts of Metal programs that need no
// Metal object.
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Math/FloatToHalfConverter.h"

#include <algorithm>
#include <cstring>

namespace
{
// Truncation toward zero into 64 bits, then the low bits are kept: a value
// outside the range (or NaN) must not reach an undefined conversion.
int64_t TruncateToInteger(float value)
{
    // NaN is the one value that differs from itself.
    if (!(value == value))
        return 0;
    // 2^63 is about 9.223e18, so both limits lie just inside the int64 range and the final cast is
    // defined. After narrowing to 32 bits, 1e19 becomes 0xFFFFFFFF and -1e19 becomes 0.
    if (value >= 9.2e18f)
        return INT64_MAX;
    if (value <= -9.2e18f)
        return INT64_MIN;
    return int64_t(value);
}

// Converts into a staging array so that the target gets a single write. The callers' stack counts
// keep that array just under 2000 bytes: 1999 x 1, 999 x 2 and 499 x 4.
template<class T, uint32_t kStackCount, class Convert>
void WriteConverted(MetalProgramTarget& target, int binding, uint32_t byteOffset, const float* values, uint32_t count,
                    Convert convert)
{
    T onStack[kStackCount];
    // Declared outside the branch because the staged pointer may refer to it until the write is
    // done.
    dynamic_array<T> onHeap(kMemTempAlloc);
    T* staged = onStack;
    if (count > kStackCount)
    {
        onHeap.resize_uninitialized(count);
        staged = onHeap.data();
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        float value;
        // The values may come straight from the byte stream, so they are copied out without
        // assuming float alignment.
        std::memcpy(&value, values + i, sizeof(value));
        staged[i] = convert(value);
    }
    target.WriteConstant(binding, byteOffset, staged, uint32_t(count * sizeof(T)));
}

// Takes the pointer by reference and moves it on by four bytes, so consecutive calls read
// consecutive words.
uint32_t ReadWord(const uint8_t*& stream)
{
    uint32_t word;
    std::memcpy(&word, stream, sizeof(word));
    stream += sizeof(word);
    return word;
}

// One value block (records until the end mark) into the binding.
const uint8_t* ApplyValueBlock(const dynamic_array<GpuProgramParameters::ValueParameter>& params, const uint8_t* stream,
                               MetalProgramTarget& target, int binding)
{
    typedef GpuProgramParameters::ValueParameter ValueParameter;
    for (;;)
    {
        const uint32_t header = ReadWord(stream);
        // The low half is the parameter's index, the high half its element count: 0x00020005 means
        // two elements of parameter 5. An index of 0xFFFF ends the block whatever the count says.
        const uint32_t index = header & 0xFFFF;
        if (index == 0xFFFF)
            break;
        const uint32_t count = header >> 16;
        const ValueParameter& param = params[index];
        const bool matrix = (param.flags & ValueParameter::kMatrixFlag) != 0;
        // The bytes an element takes in the stream and the floats written from it differ. One
        // two-column vector writes 2 floats but occupies 16 bytes; three columns are written as 4
        // floats.
        uint32_t elementBytes, floats;
        if (matrix)
        {
            elementBytes = 64;
            floats = 16 * count;
        }
        else if (param.colCount == 1)
        {
            elementBytes = 4;
            floats = count;
        }
        else
        {
            elementBytes = 16;
            floats = (param.colCount == 2 ? 2 : 4) * count;
        }
        WriteToCB(target, binding, int(param.type), uint32_t(param.index), reinterpret_cast<const float*>(stream),
                  floats);
        // The step does not depend on the binding: a block sent to binding -1 is still consumed,
        // so the next reader starts at the right place. Stream values are floats whatever the
        // parameter's type, so the type does not matter here either.
        stream += count * elementBytes;
    }
    return stream;
}
} // namespace

MetalProgramBlobParts SplitMetalProgramBlob(const uint8_t* blob, size_t size)
{
    MetalProgramBlobParts parts;
    if (blob == nullptr || size < 5)
        return parts;
    uint32_t sourceOffset;
    std::memcpy(&sourceOffset, blob, sizeof(sourceOffset));
    // With a source offset of 12 in a 40-byte blob, the name has bytes 4 to 11 and the source the
    // remaining 28. An offset of 4 or less leaves the name empty.
    const size_t nameEnd = std::min<size_t>(sourceOffset, size);
    if (nameEnd > 4)
    {
        const void* nul = std::memchr(blob + 4, 0, nameEnd - 4);
        const size_t length = nul != nullptr ? size_t(static_cast<const uint8_t*>(nul) - (blob + 4)) : nameEnd - 4;
        parts.entryName.assign(reinterpret_cast<const char*>(blob + 4), length);
    }
    if (sourceOffset < size)
    {
        parts.hasSource = true;
        parts.source = blob + sourceOffset;
        parts.sourceLength = size - sourceOffset;
    }
    return parts;
}

void WriteToCB(MetalProgramTarget& target, int binding, int type, uint32_t byteOffset, const float* values,
               uint32_t count)
{
    // Leaving here also spares the conversion for a buffer that has no binding.
    if (binding == -1)
        return;
    switch (type)
    {
        case 0:
            target.WriteConstant(binding, byteOffset, values, count * 4u);
            break;
        case 2:
            // Any nonzero value counts as true, so 0.25 gives 1; negative zero gives 0.
            WriteConverted<uint8_t, 1999>(target, binding, byteOffset, values, count,
                                          [](float v) { return uint8_t(v != 0.0f ? 1 : 0); });
            break;
        case 3:
            WriteConverted<uint16_t, 999>(target, binding, byteOffset, values, count,
                                          [](float v) { return FloatToHalfConverter::Convert(v); });
            break;
        case 4:
            // Going through 64 bits keeps negative values in two's complement: -1.5 truncates to
            // -1 and is stored as 0xFFFF.
            WriteConverted<uint16_t, 999>(target, binding, byteOffset, values, count,
                                          [](float v) { return uint16_t(uint64_t(TruncateToInteger(v))); });
            break;
        default:
            WriteConverted<uint32_t, 499>(target, binding, byteOffset, values, count,
                                          [](float v) { return uint32_t(uint64_t(TruncateToInteger(v))); });
            break;
    }
}

const uint8_t* GpuProgramMetal::ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* stream,
                                                MetalProgramTarget& target, GfxDevice& device) const
{
    // Values outside every buffer have no place in a Metal program.
    stream = ApplyValueBlock(parameters.m_ValueParams, stream, target, -1);
    // The stream has one block per constant buffer in this list's order, so each must be walked,
    // even when FindCbIndex returns -1.
    for (const GpuProgramParameters::ConstantBuffer& buffer : parameters.m_ConstantBuffers)
    {
        // A 256-byte buffer with name index 7 gets the key 0x0000010000000007.
        const uint64_t key = (uint64_t(buffer.size) << 32) | buffer.nameID;
        stream = ApplyValueBlock(buffer.valueParams, stream, target, target.FindCbIndex(key));
    }
    stream = GpuProgram::ApplyTextureParameters(stream, device, m_ShaderType);
    for (;;)
    {
        const uint32_t index = ReadWord(stream);
        if (index == kBufferSectionEnd)
            break;
        // The end mark is a lone word, while other records have an id after the index. The id is
        // read before the checks so that a skipped record is still consumed whole.
        const uint32_t id = ReadWord(stream);
        if (id != 0 && index < parameters.m_BufferParams.size())
            target.SetComputeBufferForShader(m_ShaderType, parameters.m_BufferParams[index].bindIndex,
                                             ComputeBufferID(id));
    }
    return stream;
}
