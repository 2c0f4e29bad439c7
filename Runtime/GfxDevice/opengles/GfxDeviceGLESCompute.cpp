// The device's compute and GPU-skinning operations: compute reaches the
// compute side, which keeps the state it shares with draws, uploads and
// resolves; skinning goes through transform feedback.

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

namespace
{
// The cast is unchecked, so a GfxBuffer passed to the methods below must be a BufferGLES of this
// back end. Null stays null through static_cast and reaches the compute side as null.
BufferGLES* AsBufferGLES(GfxBuffer* buffer)
{
    return static_cast<BufferGLES*>(buffer);
}
} // namespace

void GfxDeviceGLES::SetComputeBufferData(GfxBuffer* buffer, const void* data, unsigned long size, unsigned long offset)
{
    m_Compute.SetComputeBufferData(AsBufferGLES(buffer), data, size, offset);
}

void GfxDeviceGLES::GetComputeBufferData(GfxBuffer* buffer, void* destination, unsigned long size, unsigned long offset)
{
    m_Compute.GetComputeBufferData(AsBufferGLES(buffer), destination, size, offset);
}

void GfxDeviceGLES::SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value)
{
    m_Compute.SetComputeBufferCounterValue(AsBufferGLES(buffer), value);
}

void GfxDeviceGLES::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset)
{
    m_Compute.CopyComputeBufferCount(AsBufferGLES(source), AsBufferGLES(destination), offset);
}

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID id)
{
    // The slot filled here is read back at draw time: BeforeDrawCall walks the random-write slots,
    // and a valid texture in a slot is bound as an image in preference to a buffer in the same
    // slot.
    m_Compute.SetRandomWriteTargetTexture(index, id);
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID id)
{
    m_Compute.SetRandomWriteTargetBuffer(index, id);
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    m_Compute.ClearRandomWriteTargets();
}

bool GfxDeviceGLES::HasActiveRandomWriteTarget() const
{
    return m_Compute.HasActiveRandomWriteTarget();
}

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const unsigned char* source, unsigned long length)
{
    return m_Compute.CreateComputeProgram(source, length);
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    // The handle travels by reference, so the compute side can change the caller's own variable
    // and not just a copy.
    m_Compute.DestroyComputeProgram(handle);
}

void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernel& kernel,
                                                   dynamic_array<ComputeShaderCB>& constantBuffers,
                                                   dynamic_array<ComputeShaderParam>& valueParams, bool keepExisting)
{
    m_Compute.ResolveComputeProgramResources(handle, kernel, constantBuffers, valueParams, keepExisting);
}

void GfxDeviceGLES::CreateComputeConstantBuffers(unsigned int count, const unsigned int* sizes, ConstantBufferHandle* handles)
{
    // Read once ahead of the loop. Without compute shaders the entries are still written, with
    // default-constructed handles, so the caller gets no uninitialised values back.
    const bool compute = GetGraphicsCapsGLES().hasComputeShader;
    // Entry i pairs sizes[i] with handles[i] under a fresh buffer ID, so both arrays need at least
    // count elements. A count of zero touches neither.
    for (unsigned int i = 0; i < count; ++i)
        handles[i] = compute ? m_Compute.AddComputeConstantBuffer(CreateComputeBufferID(), sizes[i]) : ConstantBufferHandle();
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles)
{
    m_Compute.DestroyComputeConstantBuffers(count, handles);
}

void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle handle, ComputeShaderParam& param, unsigned long byteCount, const void* data)
{
    m_Compute.SetComputeUniform(handle, param, byteCount, data);
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles, unsigned int dirtyMask,
                                                 unsigned long dataSize, const unsigned char* data, const unsigned int* sizes,
                                                 const unsigned int* offsets, const int* bindPoints)
{
    m_Compute.UpdateComputeConstantBuffers(count, handles, dirtyMask, dataSize, data, sizes, offsets, bindPoints);
}

void GfxDeviceGLES::UpdateComputeResources(unsigned int textureCount, const TextureID* textures, const TextureDimension* dimensions,
                                           const int* textureBinds, const unsigned int* samplers, unsigned int bufferCount,
                                           const ComputeBufferID* buffers, const int* bufferBinds,
                                           const ComputeBufferCounter* bufferCounters, unsigned int randomWriteCount,
                                           const ComputeBufferID* randomWrites, const int* randomWriteBinds,
                                           const ComputeBufferCounter* randomWriteCounters)
{
    m_Compute.UpdateComputeResources(textureCount, textures, dimensions, textureBinds, samplers, bufferCount, buffers, bufferBinds,
        bufferCounters, randomWriteCount, randomWrites, randomWriteBinds, randomWriteCounters);
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle handle, unsigned int x, unsigned int y, unsigned int z)
{
    m_Compute.DispatchComputeProgram(handle, x, y, z);
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle handle, ComputeBufferID arguments, unsigned int offset)
{
    // This overload takes an arguments buffer and an offset into it in place of the three group
    // counts, so the CPU need not know the counts.
    m_Compute.DispatchComputeProgram(handle, arguments, offset);
}

GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    // Callers have to expect null on a device without GPU skinning. DeleteGPUSkinPoseBuffer and
    // UpdateSkinPoseBuffer both accept that null.
    if (!GetGraphicsCaps().hasGPUSkinning)
        return nullptr;
    // Allocated under kMemGfxDevice, the same label DeleteGPUSkinPoseBuffer frees with; the two
    // must stay in step.
    return VORLA_NEW(TransformFeedbackSkinPoseBuffer, kMemGfxDevice)();
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    if (buffer != nullptr)
        VORLA_DELETE(buffer, kMemGfxDevice);
}

// Takes over the info: whenever it is not null it is deallocated at the end, even if there is no
// pose buffer to fill. The caller must not use it after this call.
void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, SkinMeshInfo* info)
{
    if (info == nullptr)
        return;
    // The wait comes before both the read of poseMatrices and the Deallocate below, since work
    // behind the fence may still be using that memory. It therefore runs for a null pose buffer
    // too.
    if (!info->fence.IsEmpty())
        CompleteFenceInternal(info->fence);
    // The downcast is unchecked and holds because CreateGPUSkinPoseBuffer makes this one concrete
    // type. Without a buffer the matrices are dropped.
    if (buffer != nullptr)
        static_cast<TransformFeedbackSkinPoseBuffer*>(buffer)->Update(info->poseMatrices, info->boneCount);
    info->Deallocate();
}

void GfxDeviceGLES::SkinOnGPU(const VertexStreamSource& source, GfxBuffer* skin, GPUSkinPoseBuffer* pose, GfxBuffer* destination,
                              int vertexCount, int bonesPerVertex, ShaderChannelMask channels, bool flush)
{
    // The pose gets the same unchecked downcast as in UpdateSkinPoseBuffer, while the skin and
    // destination buffers go on as plain GfxBuffer pointers. No state of this device object is
    // passed along.
    TransformFeedbackSkinning::SkinMesh(source, skin, static_cast<TransformFeedbackSkinPoseBuffer*>(pose), destination, vertexCount,
        bonesPerVertex, channels, flush);
}
