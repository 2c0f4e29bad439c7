#pragma once
// A compiled program's parameter layout and its per-draw preparation into the
// byte stream the back ends read when they bind the program. The adders and
// UpdatePrepareValuesMaximumBufferSize run once, when the program is made;
// afterwards the record is read only and any thread may prepare from it into
// its own output.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderPropertyHooks.h"

#include <cstdint>

enum ShaderParamType : int32_t
{
    kShaderParamFloat = 0,
    kShaderParamInt = 1,
    kShaderParamBool = 2,
    kShaderParamHalf = 3,
    kShaderParamUInt = 5,
};

// A constant buffer's kind: ordinary, per-instance data, or the stereo globals.
enum ConstantBufferKind : int32_t
{
    kConstantBufferOrdinary = 0,
    kConstantBufferInstancing = 1,
    kConstantBufferStereo = 2,
};

// Ends a value block; its index half (0xFFFF) ends the reader's loop.
constexpr uint32_t kValueBlockEnd = 0x0000FFFF;
constexpr uint32_t kBufferSectionEnd = 0xFFFFFFFF;

// Where a display list must refresh one recorded value.
struct GfxPatch
{
    enum Type
    {
        kTypeFloat = 0,
        kTypeVector = 1,
        kTypeMatrix = 2,
        kTypeTexture = 3,
        kTypeBuffer = 4,
        kTypeCount = 5,
    };

    uint64_t bufferOffset;
    int32_t nameID;
    int32_t sourceOffset;
    int32_t textureUnit;
    int16_t samplerUnit;
    uint16_t sourceCount;
    uint16_t elementCount;
};

// Per type: the patches, and the sum of element counts (values) or the
// number of patches (textures, buffers).
struct GfxPatchInfo
{
    dynamic_array<GfxPatch> patches[GfxPatch::kTypeCount];
    uint64_t counts[GfxPatch::kTypeCount] = {};
};

class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        enum { kMatrixFlag = 1, kVectorizedMatrixFlag = 2 };
        int32_t nameID;
        // Uniform location, or byte offset inside the constant buffer.
        int32_t index;
        // 0: a single value that is not an array.
        int32_t arraySize;
        ShaderParamType type;
        uint8_t rowCount;
        uint8_t colCount;
        uint8_t flags;
        uint8_t spare;

        int ElementCount() const { return arraySize == 0 ? 1 : arraySize; }
    };

    struct TextureParameter
    {
        int32_t nameID;
        int32_t textureUnit;
        int32_t samplerUnit;
        bool multisampled;
        TextureDimension dim;
    };

    struct UAVParameter
    {
        int32_t nameID;
        int32_t index;
        int32_t originalIndex;
    };

    struct BufferParameter
    {
        int32_t nameID;
        int32_t bindIndex;
        int32_t bindIndex2;
        int32_t bindIndex3;
    };

    struct StructParameter
    {
        struct Member
        {
            int32_t nameID;
            int32_t offset;
            ShaderParamType type;
            uint8_t rowCount;
            uint8_t colCount;
        };
        int32_t nameID;
        int32_t offset;
        int32_t stride;
        int32_t arraySize;
        dynamic_array<Member> members;
    };

    struct ConstantBuffer
    {
        uint32_t nameID = 0;
        dynamic_array<ValueParameter> valueParams;
        dynamic_array<StructParameter> structParams;
        uint32_t size = 0;
        int32_t bindIndex = -1;
        ConstantBufferKind kind = kConstantBufferOrdinary;
        uint32_t floatCount = 0, vectorCount = 0, matrixCount = 0;
    };

    // One of the per-instance built-in matrices, in the built-in table's order.
    struct InstanceMatrixSlot
    {
        int32_t index = -1;
        uint16_t rowCount = 0;
        uint16_t colCount = 0;
        uint32_t bufferNameID = 0;
        uint32_t bufferSize = 0;
        uint8_t vectorized = 0;
    };

    GpuProgramParameters();

    // Buffer and structure indices -1: none. The names set may be null.
    void AddVectorParam(const char* name, int index, int arraySize, ShaderParamType type, int colCount,
                        int bufferIndex, int structIndex, PropertyNamesSet* names);
    void AddMatrixParam(const char* name, int index, int arraySize, ShaderParamType type, int rowCount, int colCount,
                        int bufferIndex, int structIndex, PropertyNamesSet* names);
    void AddMatrixParamWithFlags(const char* name, int index, int arraySize, ShaderParamType type, int rowCount,
                                 int colCount, int bufferIndex, int structIndex, PropertyNamesSet* names,
                                 uint8_t flags);
    void AddTextureParam(const char* name, int textureUnit, int samplerUnit, bool multisampled, TextureDimension dim,
                         PropertyNamesSet* names);
    void AddUAVParam(const char* name, int index, int originalIndex, PropertyNamesSet* names);
    void AddBufferParam(const char* name, int bindIndex, PropertyNamesSet* names, int bindIndex2 = -1,
                        int bindIndex3 = -1);
    // Returns the buffer's index for the adders.
    int AddConstantBuffer(const char* name, uint32_t size, int bindIndex, ConstantBufferKind kind);
    // Returns the structure's index inside the buffer.
    int AddStructParam(int bufferIndex, const char* name, int offset, int stride, int arraySize);

    // Sorts every value list and computes the stream bound; once, after the adds.
    void UpdatePrepareValuesMaximumBufferSize();

    // Appends the full stream; both sheets are required. Patches are offset
    // by baseOffset; the flag is set when a default texture had to be used.
    void PrepareValues(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                       dynamic_array<uint8_t>& out, unsigned long baseOffset, GfxPatchInfo* patches,
                       bool* usedDefaultTexture) const;
    // Appends only what the override sheet defines.
    void PrepareOverridingValues(const ShaderPropertySheet* sheet, dynamic_array<uint8_t>& out) const;

    uint32_t GetMaximumBufferSize() const { return m_MaxBufferSize; }

    uint32_t m_FloatCount, m_VectorCount, m_MatrixCount;
    uint32_t m_MaxBufferSize;
    dynamic_array<ValueParameter> m_ValueParams;
    dynamic_array<TextureParameter> m_TextureParams;
    dynamic_array<UAVParameter> m_UAVParams;
    dynamic_array<BufferParameter> m_BufferParams;
    // Filled by the back ends' reflection, copied verbatim into the stream.
    dynamic_array<GfxSamplerParam> m_Samplers;
    dynamic_array<ConstantBuffer> m_ConstantBuffers;
    InstanceMatrixSlot m_InstanceMatrices[6];
};

// Sorts by rows, columns, then plain before matrix, and counts the three runs.
void OptimizeValueParamsArray(dynamic_array<GpuProgramParameters::ValueParameter>& params, uint32_t& floatCount,
                              uint32_t& vectorCount, uint32_t& matrixCount);
// Bytes of one value block, end mark included.
uint32_t CalculateValueParametersSize(const dynamic_array<GpuProgramParameters::ValueParameter>& params,
                                      uint32_t floatCount, uint32_t vectorCount);
