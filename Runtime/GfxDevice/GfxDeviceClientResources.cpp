// The client's buffers, textures, skinning buffers, names, markers, plug-in
// callbacks and display target.

#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/PluginInterface/IVorlaInterface.h"
#include "Runtime/PreloadManager/AsyncUploadHooks.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Buffers

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, GfxUpdateBufferFlags flags)
{
    // Callers get this wrapper on both paths. On the direct path realBuffer is filled before
    // returning; on the queued path the wrapper's address travels in the command and realBuffer is
    // not set here, so client code must not count on it yet.
    ThreadedBuffer* buffer = VORLA_NEW(ThreadedBuffer, kMemGfxThread)();
    buffer->desc = desc;
    // Runs before the path is chosen, so direct and queued buffers are both registered, with desc
    // already filled in.
    OnCreateBuffer(buffer);
    if (!m_Serialize)
    {
        buffer->realBuffer = Real().CreateBuffer(desc, initialData, flags);
        return buffer;
    }
    WriteCommand(kGfxCmd_CreateBuffer);
    WritePointer(buffer);
    // Tells the reader whether a payload follows the flags. Without initial data nothing more is
    // written and the command is published at once.
    WriteBool(initialData != nullptr);
    Write<uint32_t>(flags);
    if (initialData != nullptr)
        WriteBufferData(initialData, desc.size, (flags & 1) != 0);
    else
        SubmitCommands();
    return buffer;
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, GfxUpdateBufferFlags flags)
{
    ThreadedBuffer* wrapper = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serialize)
    {
        Real().UpdateBuffer(wrapper->realBuffer, data, flags);
        return;
    }
    WriteCommand(kGfxCmd_UpdateBuffer);
    // The last field is 1 when a payload follows and 0 when data is null, so the reader knows
    // whether to expect one.
    GfxCmdUpdateBuffer args = {wrapper, flags, data != nullptr ? 1u : 0u};
    Write(args);
    if (data != nullptr)
        WriteBufferData(data, wrapper->desc.size, (flags & 1) != 0);
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    // Works as a pair with EndBufferWrite. The wrapper has a single staging slot, so each begin
    // needs its end before the next begin on the same buffer, and m_Serialize must have the same
    // value in both calls.
    ThreadedBuffer* wrapper = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serialize)
        return Real().BeginBufferWrite(wrapper->realBuffer, offset, size);
    // Zero for both offset and size means the whole buffer. A zero size with a nonzero offset
    // stays zero.
    if (offset == 0 && size == 0)
        size = wrapper->desc.size;
    // At least one byte is requested, so an empty range still asks for a real block. The memory
    // belongs to the wrapper until EndBufferWrite frees it.
    wrapper->staging = VORLA_MALLOC_ALIGNED(kMemGfxThread, size != 0 ? size : 1, 32);
    wrapper->stagingOffset = offset;
    wrapper->stagingSize = size;
    return wrapper->staging;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    ThreadedBuffer* wrapper = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serialize)
    {
        Real().EndBufferWrite(wrapper->realBuffer, bytesWritten);
        return;
    }
    // Writing zero bytes queues no command, but the staging block is still released below.
    if (bytesWritten > 0 && wrapper->staging != nullptr)
    {
        WriteCommand(kGfxCmd_EndBufferWrite);
        GfxCmdEndBufferWrite args = {wrapper, wrapper->stagingOffset, bytesWritten};
        Write(args);
        // Must not go by reference: the staging block is freed just below, and a queued pointer to
        // it would dangle. Only bytesWritten bytes are sent, which may be fewer than were
        // reserved.
        WriteBufferData(wrapper->staging, bytesWritten, false);
    }
    if (wrapper->staging != nullptr)
        VORLA_FREE(kMemGfxThread, wrapper->staging);
    // Clearing the slot keeps a second EndBufferWrite from sending or freeing the same block
    // again.
    wrapper->staging = nullptr;
    wrapper->stagingOffset = 0;
    wrapper->stagingSize = 0;
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedBuffer* wrapper = static_cast<ThreadedBuffer*>(buffer);
    // Called for direct and queued deletes alike, while the wrapper still exists.
    OnDeleteBuffer(wrapper);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DeleteBuffer);
        // From here the wrapper goes with the command. It is not freed on this path because
        // commands queued earlier may still point to it.
        WritePointer(wrapper);
        SubmitCommands();
        return;
    }
    // The real buffer goes first, since its pointer is held in the wrapper that is deleted next.
    if (wrapper->realBuffer != nullptr)
        Real().DeleteBuffer(wrapper->realBuffer);
    VORLA_DELETE(wrapper, kMemGfxThread);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    // Answered from the shared cache on the calling thread, with no command queued and no call to
    // the real device.
    return ThreadedVertexDeclarationCache::Get()->GetVertexDecl(channels);
}

// ---------------------------------------------------------------------------
// Textures

void GfxDeviceClient::RegisterNativeTexture(TextureID id, intptr_t nativeTexture, TextureDimension dim)
{
    if (!m_Serialize)
    {
        Real().RegisterNativeTexture(id, nativeTexture, dim);
        return;
    }
    WriteCommand(kGfxCmd_RegisterNativeTexture);
    // The native handle is widened to 64 bits, so the field has one size whatever the width of a
    // pointer.
    GfxCmdRegisterNativeTexture args = {id.m_ID, int64_t(nativeTexture), uint32_t(dim)};
    Write(args);
    SubmitCommands();
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID id)
{
    if (!m_Serialize)
    {
        Real().UnregisterNativeTexture(id);
        return;
    }
    WriteCommand(kGfxCmd_UnregisterNativeTexture);
    Write<uint32_t>(id.m_ID);
    SubmitCommands();
}

void GfxDeviceClient::UploadTexture2D(TextureID id, TextureDimension dim, const uint8_t* data, int dataSize, int width,
                                      int height, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    // The path is picked by GateTS() here, as in the other plain texture uploads and copies, while
    // the sparse texture calls test m_Serialize.
    if (!GateTS())
    {
        Real().UploadTexture2D(id, dim, data, dataSize, width, height, format, mipCount, uploadFlags);
        return;
    }
    // Ties in with the notReusable flag that EndRecording checks: a list holding this upload is
    // played once and then dropped instead of being handed to the caller.
    MarkNotReusable();
    WriteCommand(kGfxCmd_UploadTexture2D);
    GfxCmdUploadTexture2D args = {id.m_ID, uint32_t(dim), dataSize, width, height, uint32_t(format), mipCount,
                                  uploadFlags, 0};
    Write(args);
    // Bit 0 of uploadFlags sends only the pointer. The length is converted to size_t, so dataSize
    // must not be negative; -1 would turn into an enormous size.
    WriteBufferData(data, size_t(dataSize), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID id, const uint8_t* data, int dataSize, int mipLevel, int x,
                                             int y, int width, int height, GraphicsFormat format)
{
    if (!GateTS())
    {
        Real().UploadTextureSubData2D(id, data, dataSize, mipLevel, x, y, width, height, format);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_UploadTextureSubData2D);
    GfxCmdUploadTextureSubData2D args = {id.m_ID, dataSize, mipLevel, x, y, width, height, uint32_t(format)};
    Write(args);
    // There is no flags argument to ask for passing by reference, so the payload itself goes
    // through the queue.
    WriteBufferData(data, size_t(dataSize), false);
}

void GfxDeviceClient::UploadTextureCube(TextureID id, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                        GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    if (!GateTS())
    {
        Real().UploadTextureCube(id, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_UploadTextureCube);
    GfxCmdUploadTextureCube args = {id.m_ID, dataSize, faceDataSize, size, uint32_t(format), mipCount, uploadFlags};
    Write(args);
    // dataSize alone sets the payload length and so has to cover all the faces; faceDataSize is
    // just passed along as an argument.
    WriteBufferData(data, size_t(dataSize), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTexture3D(TextureID id, const uint8_t* data, int dataSize, int width, int height, int depth,
                                      GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    if (!GateTS())
    {
        Real().UploadTexture3D(id, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_UploadTexture3D);
    GfxCmdUploadTexture3D args = {id.m_ID, dataSize, width, height, depth, uint32_t(format), mipCount, uploadFlags};
    Write(args);
    WriteBufferData(data, size_t(dataSize), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTexture2DArray(TextureID id, const uint8_t* data, size_t elementSize, int width,
                                           int height, int depth, GraphicsFormat format, int mipCount,
                                           uint32_t uploadFlags)
{
    if (!GateTS())
    {
        Real().UploadTexture2DArray(id, data, elementSize, width, height, depth, format, mipCount, uploadFlags);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_UploadTexture2DArray);
    GfxCmdUploadTexture2DArray args = {id.m_ID, elementSize, width, height, depth, uint32_t(format), mipCount,
                                       uploadFlags};
    Write(args);
    // The payload is every slice back to back: an elementSize of 1024 with depth 4 sends 4096
    // bytes. The command carries the two factors, so the reader has to form the same product.
    WriteBufferData(data, elementSize * size_t(depth), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID id, const uint8_t* data, size_t faceDataSize, int size,
                                             int count, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    if (!GateTS())
    {
        Real().UploadTextureCubeArray(id, data, faceDataSize, size, count, format, mipCount, uploadFlags);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_UploadTextureCubeArray);
    GfxCmdUploadTextureCubeArray args = {id.m_ID, faceDataSize, size, count, uint32_t(format), mipCount, uploadFlags};
    Write(args);
    // Six faces per cube: a faceDataSize of 1024 with count 2 sends 1024 * 2 * 6 = 12288 bytes.
    // Here count is the number of cubes, not of faces.
    WriteBufferData(data, faceDataSize * size_t(count) * 6, (uploadFlags & 1) != 0);
}

void GfxDeviceClient::DeleteTexture(TextureID id)
{
    if (!m_Serialize)
    {
        Real().DeleteTexture(id);
        return;
    }
    WriteCommand(kGfxCmd_DeleteTexture);
    // Unlike UnregisterNativeTexture, this does not submit, so publishing is left to a later
    // SubmitCommands.
    Write<uint32_t>(id.m_ID);
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    if (!GateTS())
    {
        Real().CopyTexture(source, destination);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_CopyTexture);
    // Source comes before destination, and the reader must take the two ids in that order because
    // nothing in the stream labels them.
    Write<uint32_t>(source.m_ID);
    Write<uint32_t>(destination.m_ID);
}

void GfxDeviceClient::CreateSparseTexture(TextureID id, int width, int height, GraphicsFormat format, int mipCount,
                                          int& tileWidth, int& tileHeight)
{
    if (!m_Serialize)
    {
        Real().CreateSparseTexture(id, width, height, format, mipCount, tileWidth, tileHeight);
        return;
    }
    MarkNotReusable();
    // The tile size starts at 1 by 1, which is what the caller gets if the command leaves the
    // array untouched.
    int32_t result[2] = {1, 1};
    WriteCommand(kGfxCmd_CreateSparseTexture);
    // The command carries the address of the local array, through which the results come back.
    GfxCmdCreateSparseTexture args = {id.m_ID, width, height, uint32_t(format), mipCount, result};
    Write(args);
    // The wait has to come before result is read, and it also keeps this stack frame alive while
    // the worker may still write to the array.
    SubmitAndWaitForCompletion();
    tileWidth = result[0];
    tileHeight = result[1];
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID id, int tileX, int tileY, int mip, const uint8_t* data,
                                              int dataSize, int rowPitch)
{
    if (!m_Serialize)
    {
        Real().UploadSparseTextureTile(id, tileX, tileY, mip, data, dataSize, rowPitch);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_UploadSparseTextureTile);
    GfxCmdUploadSparseTextureTile args = {id.m_ID, tileX, tileY, mip, dataSize, rowPitch};
    Write(args);
    // An empty tile sends no payload at all. The reader can tell from the dataSize of 0 in args
    // and must not look for one.
    if (dataSize != 0)
        WriteBufferData(data, size_t(dataSize), false);
}

void GfxDeviceClient::CopyTexture(TextureID source, int sourceElement, int sourceMip, int sourceMipCount,
                                  TextureID destination, int destinationElement, int destinationMip,
                                  int destinationMipCount)
{
    if (!GateTS())
    {
        Real().CopyTexture(source, sourceElement, sourceMip, sourceMipCount, destination, destinationElement,
                           destinationMip, destinationMipCount);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_CopyTextureElement);
    // Has its own command id, separate from the whole-texture copy, because the element and mip
    // ranges give it a different argument layout.
    GfxCmdCopyTextureElement args = {source.m_ID, sourceElement, sourceMip, sourceMipCount, destination.m_ID,
                                     destinationElement, destinationMip, destinationMipCount};
    Write(args);
}

void GfxDeviceClient::CopyTexture(TextureID source, int sourceElement, int sourceMip, int sourceMipCount, int x, int y,
                                  int width, int height, TextureID destination, int destinationElement,
                                  int destinationMip, int destinationMipCount, int destinationX, int destinationY)
{
    if (!GateTS())
    {
        Real().CopyTexture(source, sourceElement, sourceMip, sourceMipCount, x, y, width, height, destination,
                           destinationElement, destinationMip, destinationMipCount, destinationX, destinationY);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_CopyTextureRegion);
    // Adds the source rectangle and the destination corner. Width and height appear once, so they
    // serve both sides of the copy.
    GfxCmdCopyTextureRegion args = {source.m_ID, sourceElement, sourceMip, sourceMipCount, x, y, width, height,
                                    destination.m_ID, destinationElement, destinationMip, destinationMipCount,
                                    destinationX, destinationY};
    Write(args);
}

// ---------------------------------------------------------------------------
// Plug-in callbacks, names, native pointers, markers, display target

void GfxDeviceClient::InsertPluginTextureUpdateCallback(void (*callback)(int, void*),
                                                        VorlaRenderingExtTextureUpdateParams& params)
{
    if (!m_Serialize)
    {
        Real().InsertPluginTextureUpdateCallback(callback, params);
        return;
    }
    WriteCommand(kGfxCmd_InsertPluginTextureUpdateCallback);
    // The function pointer is passed as a plain address and the parameters follow it by value, so
    // the caller's params object need not outlive the call.
    WritePointer(reinterpret_cast<const void*>(callback));
    Write(params);
    SubmitCommands();
}

void GfxDeviceClient::InsertCustomBlitCallbackAndData(void (*callback)(int, void*),
                                                      VorlaRenderingExtCustomBlitParams& params)
{
    if (!m_Serialize)
    {
        // Works on a copy so that swapping in the real surface does not change the caller's
        // params, which keep pointing to the wrapper.
        VorlaRenderingExtCustomBlitParams real = params;
        real.destination = RealSurfaceOf(static_cast<RenderSurfaceBase*>(params.destination));
        Real().InsertCustomBlitCallbackAndData(callback, real);
        return;
    }
    WriteCommand(kGfxCmd_InsertCustomBlitCallbackAndData);
    WritePointer(reinterpret_cast<const void*>(callback));
    // The destination is still the client's wrapper here, unlike on the direct path, so it has to
    // be resolved when the command is carried out.
    Write(params);
    SubmitCommands();
}

void GfxDeviceClient::SetTextureName(TextureID id, const char* name)
{
    if (!m_Serialize)
    {
        Real().SetTextureName(id, name);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_SetTextureName);
    Write<uint32_t>(id.m_ID);
    // The length counts the terminator but not the padding: "Rock" is sent as 5 while WriteName
    // fills 8 bytes, so the reader must round up by the same rule. The name must not be null.
    Write<uint32_t>(uint32_t(strlen(name) + 1));
    WriteName(name);
}

void GfxDeviceClient::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, TextureID textureID)
{
    if (!m_Serialize)
    {
        Real().AsyncResourceUpload(timeSliceMs, bufferSizeMB, textureID);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_AsyncResourceUpload);
    // Shares its argument struct with SyncAsyncResourceUpload; the fence fields are empty here
    // because there is nothing to wait for.
    GfxCmdAsyncResourceUpload args = {timeSliceMs, bufferSizeMB, textureID.m_ID, 0, nullptr, 0};
    Write(args);
}

void GfxDeviceClient::SyncAsyncResourceUpload(TextureID textureID, const AsyncFence& fence, int bufferSizeMB)
{
    if (!m_Serialize)
    {
        Real().SyncAsyncResourceUpload(textureID, fence, bufferSizeMB);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_SyncAsyncResourceUpload);
    // The time slice is 0 and the fence fields are filled in, the reverse of AsyncResourceUpload.
    GfxCmdAsyncResourceUpload args = {0, bufferSizeMB, textureID.m_ID, 0, fence.instruction, fence.fence};
    Write(args);
    // With a worker, this blocks the caller until completion is signalled, which is what makes the
    // upload synchronous.
    SubmitAndWaitForCompletion();
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (!m_Serialize)
    {
        Real().SetRenderSurfaceName(RealSurfaceOf(surface), name);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_SetRenderSurfaceName);
    // The queued command names the client's wrapper, while the direct path above translates it to
    // the real surface first.
    GfxCmdSurfaceAndValue args = {surface, uint32_t(strlen(name) + 1)};
    Write(args);
    WriteName(name);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (!m_Serialize)
    {
        Real().SetBufferName(RealBufferOf(buffer), name);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_SetBufferName);
    // The same argument struct serves surfaces, buffers and programs; the command id tells the
    // reader what the pointer refers to.
    GfxCmdSurfaceAndValue args = {buffer, uint32_t(strlen(name) + 1)};
    Write(args);
    WriteName(name);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (!m_Serialize)
    {
        // The program needs no translation: both paths pass the same pointer, unlike surfaces,
        // buffers and compute programs.
        Real().SetGpuProgramName(program, name);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_SetGpuProgramName);
    GfxCmdSurfaceAndValue args = {program, uint32_t(strlen(name) + 1)};
    Write(args);
    WriteName(name);
}

void GfxDeviceClient::SetComputeProgramName(ComputeProgramHandle handle, const char* name)
{
    if (!m_Serialize)
    {
        Real().SetComputeProgramName(RealProgramOf(handle), name);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_SetComputeProgramName);
    // Sends the object inside the handle, not the handle itself; the direct path goes through
    // RealProgramOf instead.
    GfxCmdSurfaceAndValue args = {handle.object, uint32_t(strlen(name) + 1)};
    Write(args);
    WriteName(name);
}

RenderTextureFormat GfxDeviceClient::GetDefaultRTFormat() const
{
    // Read from the real device on the calling thread, without a command or a change of ownership.
    return m_RealDevice->GetDefaultRTFormat();
}

RenderTextureFormat GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    return m_RealDevice->GetDefaultHDRRTFormat();
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    // Ownership is held around the call so that the real device can be used from this thread. The
    // result is kept in a local so that ownership is given back before returning.
    AcquireThreadOwnership();
    void* native = Real().GetNativeGfxDevice();
    ReleaseThreadOwnership();
    return native;
}

intptr_t GfxDeviceClient::GetNativeTexturePointer(TextureID id)
{
    AcquireThreadOwnership();
    const intptr_t native = Real().GetNativeTexturePointer(id);
    ReleaseThreadOwnership();
    return native;
}

void* GfxDeviceClient::GetNativeBufferPointer(GfxBuffer* buffer)
{
    // Null is answered before ownership is taken, so it costs no synchronization.
    if (buffer == nullptr)
        return nullptr;
    AcquireThreadOwnership();
    // The wrapper is resolved only after ownership is taken, because realBuffer may have been left
    // for a queued create command to fill.
    void* native = Real().GetNativeBufferPointer(RealBufferOf(buffer));
    ReleaseThreadOwnership();
    return native;
}

void GfxDeviceClient::InsertCustomMarkerCallbackAndData(void (*callback)(int, void*), int eventID, void* data,
                                                        unsigned long size)
{
    if (!m_Serialize)
    {
        Real().InsertCustomMarkerCallbackAndData(callback, eventID, data, 0);
        return;
    }
    WriteCommand(kGfxCmd_InsertCustomMarkerCallbackAndData);
    WritePointer(reinterpret_cast<const void*>(callback));
    Write<int32_t>(eventID);
    // Written as 64 bits because unsigned long differs in width between platforms.
    Write<uint64_t>(size);
    // The size decides what follows. With 16, sixteen bytes are copied into the queue and the
    // caller may reuse its memory; with 0, the bare pointer is sent and whatever it points to must
    // last until the callback has run.
    if (size > 0)
        memcpy(Queue().GetWriteDataPointer(uint32_t(size), 4), data, size);
    else
        WritePointer(data);
    SubmitCommands();
}

void GfxDeviceClient::InsertCustomMarkerCallback(void (*callback)(int), int eventID)
{
    if (!m_Serialize)
    {
        Real().InsertCustomMarkerCallback(callback, eventID);
        return;
    }
    WriteCommand(kGfxCmd_InsertCustomMarkerCallback);
    WritePointer(reinterpret_cast<const void*>(callback));
    // Left unsubmitted, like InsertCustomMarker, whereas the variant with data publishes its
    // command at once.
    Write<int32_t>(eventID);
}

void GfxDeviceClient::InsertCustomMarker(int eventID)
{
    if (!m_Serialize)
    {
        Real().InsertCustomMarker(eventID);
        return;
    }
    WriteCommand(kGfxCmd_InsertCustomMarker);
    Write<int32_t>(eventID);
}

int GfxDeviceClient::GetMultiGPUCount()
{
    return Real().GetMultiGPUCount();
}

bool GfxDeviceClient::SetDisplayTarget(uint32_t display)
{
    if (!m_Serialize)
    {
        Real().SetDisplayTarget(display);
        // The back buffer surfaces can differ after the switch, so the wrappers are pointed at the
        // current ones. Client code keeps using the same wrapper addresses.
        m_BackBufferColorWrapper.realSurface = Real().GetBackBufferColorSurface();
        m_BackBufferDepthWrapper.realSurface = Real().GetBackBufferDepthSurface();
        return true;
    }
    WriteCommand(kGfxCmd_SetDisplayTarget);
    Write<uint32_t>(display);
    // The wrappers' addresses go along so that their real surfaces can be updated when the command
    // runs, not at this point.
    WritePointer(&m_BackBufferColorWrapper);
    WritePointer(&m_BackBufferDepthWrapper);
    SubmitCommands();
    return true;
}

// ---------------------------------------------------------------------------
// GPU skinning

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    ThreadedGPUSkinPoseBuffer* buffer = VORLA_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread)();
    // The skinning calls test m_Threaded, not m_Serialize, so neither recording nor thread
    // ownership changes the path they take.
    if (!m_Threaded)
    {
        buffer->realBuffer = Real().CreateGPUSkinPoseBuffer();
        return buffer;
    }
    WriteCommand(kGfxCmd_CreateGPUSkinPoseBuffer);
    // As with CreateBuffer, the wrapper is returned before its realBuffer has been set on this
    // path.
    WritePointer(buffer);
    SubmitCommands();
    return buffer;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedGPUSkinPoseBuffer* wrapper = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    if (m_Threaded)
    {
        WriteCommand(kGfxCmd_DeleteGPUSkinPoseBuffer);
        // The wrapper is left alone after this, since skinning commands queued earlier may still
        // refer to it.
        WritePointer(wrapper);
        SubmitCommands();
        return;
    }
    if (wrapper->realBuffer != nullptr)
        Real().DeleteGPUSkinPoseBuffer(wrapper->realBuffer);
    VORLA_DELETE(wrapper, kMemGfxThread);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, SkinMeshInfo* info)
{
    ThreadedGPUSkinPoseBuffer* wrapper = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    // Set on the wrapper at once, on both paths, so the client can read the count without waiting
    // for the queue. A null info counts as zero bones.
    wrapper->boneCount = info != nullptr ? info->boneCount : 0;
    if (!m_Threaded)
    {
        Real().UpdateSkinPoseBuffer(wrapper->realBuffer, info);
        return;
    }
    WriteCommand(kGfxCmd_UpdateSkinPoseBuffer);
    WritePointer(wrapper);
    // Only the pointer is queued, so info must stay valid until the command has been read.
    WritePointer(info);
    SubmitCommands();
}

void GfxDeviceClient::SkinOnGPU(const VertexStreamSource& source, GfxBuffer* skin, GPUSkinPoseBuffer* pose,
                                GfxBuffer* destination, int vertexCount, int bonesPerVertex, ShaderChannelMask channels,
                                bool flush)
{
    if (!m_Threaded)
    {
        // A copy of the stream is adjusted, leaving the caller's source with its wrapper. Every
        // buffer handed to the real device is translated in this call.
        VertexStreamSource real = source;
        real.buffer = RealBufferOf(source.buffer);
        Real().SkinOnGPU(real, RealBufferOf(skin), RealPoseBufferOf(pose), RealBufferOf(destination), vertexCount,
                         bonesPerVertex, channels, flush);
        return;
    }
    WriteCommand(kGfxCmd_SkinOnGPU);
    // Wrappers are queued as they are, since their real buffers may not exist yet. Of the stream
    // source, only the buffer and stride are sent.
    GfxCmdSkinOnGPU args = {source.buffer, source.stride, skin, pose, destination, vertexCount, bonesPerVertex,
                            channels, uint8_t(flush ? 1 : 0)};
    Write(args);
    SubmitCommands();
}
