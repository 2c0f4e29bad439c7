#pragma once
// What the device's compute and GPU-skinning operations take: program and
// constant-buffer handles, the counter of a buffer binding, the compute
// shader descriptions a back end fills from its programs, and the skin pose
// buffer with the skinning request that fills it.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

// A back-end object behind a pointer-sized value; null means none.
template<class Tag, class T>
struct ObjectHandle
{
    T object = nullptr;

    ObjectHandle() = default;
    explicit ObjectHandle(T o) : object(o) {}
    bool IsValid() const { return object != nullptr; }
    void Reset() { object = nullptr; }
    bool operator==(const ObjectHandle& other) const { return object == other.object; }
};

struct ComputeProgram_Tag;
struct ConstantBuffer_Tag;
typedef ObjectHandle<ComputeProgram_Tag, void*> ComputeProgramHandle;
typedef ObjectHandle<ConstantBuffer_Tag, void*> ConstantBufferHandle;

// The atomic counter that travels with a buffer binding: its binding index
// and its byte offset in the counter staging buffer, -1 each for none.
struct ComputeBufferCounter
{
    int32_t bindIndex = -1;
    int32_t offset = -1;

    ComputeBufferCounter() = default;
    ComputeBufferCounter(int32_t index, int32_t byteOffset) : bindIndex(index), offset(byteOffset) {}
    bool IsValid() const { return bindIndex != -1; }
};

enum ComputeQueueType
{
    kComputeQueueTypeBackground = 0,
    kComputeQueueTypeUrgent = 1,
    // The ordinary graphics queue.
    kComputeQueueTypeGraphics = 3,
};

// A value parameter of a compute shader; name is a property-name id.
struct ComputeShaderParam
{
    int32_t name = 0;
    ShaderParamType type = kShaderParamFloat;
    // Uniform location, or byte offset inside its constant buffer.
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rowCount = 1;
    int32_t colCount = 1;
};

// A constant buffer of a compute shader; lists of them are searched by name.
struct ComputeShaderCB
{
    int32_t name = 0;
    uint32_t byteSize = 0;
    dynamic_array<ComputeShaderParam> params;
};

// One kernel as the back end reflects it from its program.
struct ComputeShaderKernel
{
    struct Binding
    {
        int32_t name;
        // Textures: the unit in the low 16 bits.
        int32_t bindPoint;
    };
    struct BuiltinSampler
    {
        int32_t sampler;
        int32_t bindPoint;
    };
    struct BufferBinding
    {
        int32_t name;
        int32_t bindPoint;
        int32_t counterBindIndex;
        int32_t counterOffset;
    };

    dynamic_array<Binding> cbs;
    dynamic_array<Binding> textures;
    // One per texture.
    dynamic_array<BuiltinSampler> builtinSamplers;
    dynamic_array<BufferBinding> buffers;
    dynamic_array<Binding> images;
    uint32_t threadGroupSize[3] = { 0, 0, 0 };
};

// The bone matrices of one skinned mesh as the device keeps them.
class GPUSkinPoseBuffer
{
public:
    virtual int GetBoneCount() const = 0;
    virtual ~GPUSkinPoseBuffer() {}
};

// One skinning request: the bone matrices, and the job that fills them when
// it has a fence. Made by Allocate; Deallocate frees it with its matrices.
struct SkinMeshInfo
{
    Matrix4x4f* poseMatrices = nullptr;
    int boneCount = 0;
    JobFence fence;

    static SkinMeshInfo* Allocate(int boneCount);
    void Deallocate();
};
