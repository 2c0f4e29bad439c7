/*
 * Gives a GfxBuffer its storage from the buffer manager, with the usage that BufferUsageGLES
 * derives from target and mode. Compute buffers also enter the ComputeGLES registry on
 * construction and leave it on destruction.
 */
#include "Runtime/GfxDevice/opengles/BufferGLES.h"

#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

int BufferUsageGLES(const GfxBufferDesc& desc)
{
    const uint32_t target = static_cast<uint32_t>(desc.target);
    const int mode = static_cast<int>(desc.mode);
    if ((target & BufferGLES::kComputeTargetMask) != 0)
        return DataBufferGLES::kComputeBuffer;
    // The compute test above comes first, so a buffer that is both index and compute gets compute
    // storage. Here the mode counts up from the static usage: mode 1 is kStaticIndex + 1, and a
    // mode outside 0 to 2 falls back to dynamic.
    if ((target & kGfxBufferTargetIndex) != 0)
        return mode >= 0 && mode <= 2 ? DataBufferGLES::kStaticIndex + mode : DataBufferGLES::kDynamicIndex;
    if ((target & kGfxBufferTargetVertex) != 0)
        return mode >= 0 && mode <= 3 ? DataBufferGLES::kStaticVertex + mode : DataBufferGLES::kDynamicVertex;
    return DataBufferGLES::kStaticVertex;
}

BufferGLES::BufferGLES(const GfxBufferDesc& bufferDesc, const void* initialData)
{
    desc = bufferDesc;
    const uint32_t target = static_cast<uint32_t>(desc.target);
    const bool compute = (target & kComputeTargetMask) != 0;
    // Both storage pointers stay null on this path, and GetGLName returns 0.
    if (compute && !GetGraphicsCapsGLES().hasComputeShader)
        return;
    m_Usage = BufferUsageGLES(desc);
    BufferManagerGLES& manager = GetBufferManagerGLES();
    m_Data = manager.AcquireBuffer(desc.size, m_Usage, compute);
    if ((target & kCounterTargetMask) != 0)
        m_Counter = manager.AcquireBuffer(4, DataBufferGLES::kComputeBuffer, true);
    if (initialData != nullptr)
        m_Data->Upload(0, desc.size, initialData);
    if (compute)
    {
        m_HasComputeData = true;
        if (ComputeGLES* computeSide = GetComputeGLES())
            computeSide->AddComputeBuffer(desc.computeID, this);
    }
}

BufferGLES::~BufferGLES()
{
    // Leaves the registry before the storage goes, so that no lookup by id finds a buffer without
    // it.
    if (m_HasComputeData)
        if (ComputeGLES* computeSide = GetComputeGLES())
            computeSide->RemoveComputeBuffer(desc.computeID, this);
    BufferManagerGLES& manager = GetBufferManagerGLES();
    manager.ReleaseBuffer(m_Data);
    manager.ReleaseBuffer(m_Counter);
}

uint32_t BufferGLES::GetGLName() const
{
    return m_Data != nullptr ? m_Data->GetBuffer() : 0;
}
