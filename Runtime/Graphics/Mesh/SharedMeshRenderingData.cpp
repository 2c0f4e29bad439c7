/*
 * Manages the index buffer, vertex streams and format pointer that holders of one record share.
 * Buffers are created, refilled and deleted through the current device, while the reference count
 * governs just the record's own memory. Unload must therefore run before the last Release if the
 * buffers are to go too.
 */
#include "Runtime/Graphics/Mesh/SharedMeshRenderingData.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

SharedMeshRenderingData::SharedMeshRenderingData(MemLabelId label)
    : memLabel(label), refCount(1), indexBuffer(nullptr), vertexStreams(), vertexFormat(nullptr)
{
}

SharedMeshRenderingData* CreateSharedMeshRenderingData(MemLabelId label)
{
    return VORLA_NEW(SharedMeshRenderingData, label)(label);
}

void SharedMeshRenderingData::Release()
{
    // fetch_sub returns the earlier value, so 1 means this call dropped the last reference.
    if (refCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    std::atomic_thread_fence(std::memory_order_acquire);
    const MemLabelId label = memLabel;
    SharedMeshRenderingData* self = this;
    VORLA_DELETE(self, label);
}

bool operator==(const GfxBufferDesc& a, const GfxBufferDesc& b)
{
    return a.size == b.size && a.target == b.target && a.mode == b.mode && a.internalMark == b.internalMark &&
           a.stride == b.stride && a.computeID == b.computeID;
}

void SharedMeshRenderingData::CreateOrUpdateIndexBuffer(const GfxBufferDesc& desc, const void* data,
                                                        GfxUpdateBufferFlags flags)
{
    GfxDevice& device = GetGfxDevice();
    // Refilling needs an equal descriptor, so a changed size or stride leads to a new buffer. An
    // immutable buffer is replaced even when its descriptor matches.
    if (indexBuffer != nullptr && indexBuffer->desc == desc && desc.mode != kGfxBufferModeImmutable)
    {
        device.UpdateBuffer(indexBuffer, data, flags);
        return;
    }
    if (indexBuffer != nullptr)
    {
        device.DeleteBuffer(indexBuffer);
        indexBuffer = nullptr;
    }
    indexBuffer = device.CreateBuffer(desc, data, flags);
}

void SharedMeshRenderingData::UnloadIndexBuffer()
{
    if (indexBuffer == nullptr)
        return;
    GetGfxDevice().DeleteBuffer(indexBuffer);
    indexBuffer = nullptr;
}

void SharedMeshRenderingData::UnloadVertexStream(int stream)
{
    Stream& s = vertexStreams[stream];
    if (s.buffer == nullptr)
        return;
    GetGfxDevice().DeleteBuffer(s.buffer);
    s.buffer = nullptr;
    s.stride = 0;
}

void SharedMeshRenderingData::Unload()
{
    UnloadIndexBuffer();
    for (int s = 0; s < kMaxStreams; ++s)
        UnloadVertexStream(s);
    // The format is just forgotten, since its manager owns it. Unloading twice is harmless,
    // because each buffer pointer is nulled once deleted.
    vertexFormat = nullptr;
}
