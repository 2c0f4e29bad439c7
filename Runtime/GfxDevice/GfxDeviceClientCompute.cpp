// The client's compute buffers and programs, random-write targets and GPU
// fences.

#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// ---------------------------------------------------------------------------
// Compute buffers, random-write targets, GPU fences

void GfxDeviceClient::SetComputeBufferData(GfxBuffer* buffer, const void* data, unsigned long size,
                                           unsigned long offset)
{
    // The direct path hands the call to the real device at once, so the client's buffer has to be
    // swapped for the real one here. The serialized path writes the client's pointer as it is.
    if (!m_Serialize)
    {
        Real().SetComputeBufferData(RealBufferOf(buffer), data, size, offset);
        return;
    }
    // Marks the recording before the upload is written into it, as CreateComputeProgram does for
    // its code.
    MarkNotReusable();
    WriteCommand(kGfxCmd_SetComputeBufferData);
    WritePointer(buffer);
    // Size and offset are widened to 64 bits because unsigned long is 32 bits on some platforms
    // and 64 on others. The stream layout stays the same on both.
    Write<uint64_t>(size);
    Write<uint64_t>(offset);
    // The bytes go last, after their size, so a reader knows the length before it reaches them.
    WriteBufferData(data, size, false);
}

// Reads back into the caller's memory. In the serialized path this stalls the calling thread until
// the queue has been worked through, so it costs far more than the other calls on buffers.
void GfxDeviceClient::GetComputeBufferData(GfxBuffer* buffer, void* destination, unsigned long size,
                                           unsigned long offset)
{
    if (!m_Serialize)
    {
        Real().GetComputeBufferData(RealBufferOf(buffer), destination, size, offset);
        return;
    }
    WriteCommand(kGfxCmd_GetComputeBufferData);
    WritePointer(buffer);
    Write<uint64_t>(size);
    Write<uint64_t>(offset);
    // A raw pointer to the caller's memory crosses threads here. That holds because the wait below
    // keeps this method, and so the caller, from going on before the destination is filled.
    WritePointer(destination);
    SubmitAndWaitForCompletion();
}

// The value is queued and takes effect in stream order, after the commands written before it.
// Nothing is submitted here.
void GfxDeviceClient::SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value)
{
    if (!m_Serialize)
    {
        Real().SetComputeBufferCounterValue(RealBufferOf(buffer), value);
        return;
    }
    WriteCommand(kGfxCmd_SetComputeBufferCounterValue);
    WritePointer(buffer);
    Write<uint32_t>(value);
}

// Both buffers are client objects, so the direct path translates both. In the stream the source
// comes before the destination, and as both are plain pointers a swapped order would go unnoticed.
void GfxDeviceClient::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset)
{
    if (!m_Serialize)
    {
        Real().CopyComputeBufferCount(RealBufferOf(source), RealBufferOf(destination), offset);
        return;
    }
    WriteCommand(kGfxCmd_CopyComputeBufferCount);
    WritePointer(source);
    WritePointer(destination);
    Write<uint32_t>(offset);
}

// Textures are named by ID, which is passed on unchanged in both modes, so no lookup of a real
// object is needed.
void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID id)
{
    // Set before the branch, so that HasActiveRandomWriteTarget gives the same answer whether the
    // call is queued or direct.
    m_RandomWriteTargetSet = true;
    if (!m_Serialize)
    {
        Real().SetRandomWriteTargetTexture(index, id);
        return;
    }
    WriteCommand(kGfxCmd_SetRandomWriteTargetTexture);
    Write<int32_t>(index);
    Write<uint32_t>(id.m_ID);
}

// Shares one flag with the texture variant. The flag doesn't record the index or the number of
// targets: after setting targets 1 and 2, a single clear turns it false.
void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID id)
{
    m_RandomWriteTargetSet = true;
    if (!m_Serialize)
    {
        Real().SetRandomWriteTargetBuffer(index, id);
        return;
    }
    WriteCommand(kGfxCmd_SetRandomWriteTargetBuffer);
    Write<int32_t>(index);
    Write<uint32_t>(id.m_ID);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    // The client's flag drops at once, even though a queued clear reaches the real device later.
    // The flag follows what was asked for, not what has been executed.
    m_RandomWriteTargetSet = false;
    if (m_Serialize)
        WriteCommand(kGfxCmd_ClearRandomWriteTargets);
    else
        Real().ClearRandomWriteTargets();
}

// Answered from client state alone, so it needs no round trip to the render thread. Without the
// capability the result is false even after a target was set.
bool GfxDeviceClient::HasActiveRandomWriteTarget() const
{
    return GetGraphicsCaps().hasRandomWriteTarget && m_RandomWriteTargetSet;
}

void GfxDeviceClient::CreateGPUFence(GPUFenceInternals* fence, int stage)
{
    if (!m_Serialize)
    {
        Real().CreateGPUFence(fence, stage);
        return;
    }
    const GPUFencePoolHooks& fences = GetGPUFencePoolHooks();
    // The hook is optional. The fence is retained before its pointer enters the queue, since the
    // command can outlive the caller's own use of the fence. The direct path returned above and
    // takes no such reference.
    if (fences.retainFence != nullptr)
        fences.retainFence(fence);
    WriteCommand(kGfxCmd_CreateGPUFence);
    WritePointer(fence);
    Write<int32_t>(stage);
    // Hands the creation over now instead of leaving it in the queue until some later submit.
    SubmitCommands();
}

// Queues a wait on the fence and returns without waiting for it to complete. Unlike CreateGPUFence
// it doesn't submit, so the wait goes out with later commands.
void GfxDeviceClient::WaitOnGPUFence(GPUFenceInternals* fence, int stage)
{
    if (!m_Serialize)
    {
        Real().WaitOnGPUFence(fence, stage);
        return;
    }
    const GPUFencePoolHooks& fences = GetGPUFencePoolHooks();
    // Each queued wait takes its own retain, in addition to the one taken when the fence was
    // created.
    if (fences.retainFence != nullptr)
        fences.retainFence(fence);
    WriteCommand(kGfxCmd_WaitOnGPUFence);
    WritePointer(fence);
    Write<int32_t>(stage);
}

// ---------------------------------------------------------------------------
// Compute programs

ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const unsigned char* code, unsigned long size)
{
    // The cell is made in both modes and is what the returned handle points to. Callers therefore
    // hold the same kind of handle whether or not the real program exists yet.
    ComputeProgramCell* cell = VORLA_NEW(ComputeProgramCell, kMemGfxThread)();
    if (!m_Serialize)
    {
        cell->realProgram = Real().CreateComputeProgram(code, size).object;
        return ComputeProgramHandle(cell);
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_CreateComputeProgram);
    // Sending the cell's address lets the real program be stored in it later, while the caller
    // already has the handle.
    WritePointer(cell);
    Write<uint64_t>(size);
    Queue().WriteStreamingData(code, uint32_t(size), 4, kGfxStreamChunkSize);
    // The handle may be used in further commands right away: they follow the creation in the
    // queue, so they are read after it.
    return ComputeProgramHandle(cell);
}

// Takes the handle by reference and clears it, so the caller isn't left with a pointer to a cell
// that is going away.
void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    ComputeProgramCell* cell = static_cast<ComputeProgramCell*>(handle.object);
    // An empty handle is ignored and writes no command.
    if (cell == nullptr)
        return;
    handle.Reset();
    // The cell isn't deleted here, because commands already queued may still refer to it. Its
    // pointer goes along with the destroy command, behind those uses.
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DestroyComputeProgram);
        WritePointer(cell);
        return;
    }
    // The real program is read out of the cell and destroyed first. Deleting the cell earlier
    // would lose the one link to it kept here.
    ComputeProgramHandle real(cell->realProgram);
    Real().DestroyComputeProgram(real);
    VORLA_DELETE(cell, kMemGfxThread);
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernel& kernel,
                                                     dynamic_array<ComputeShaderCB>& constantBuffers,
                                                     dynamic_array<ComputeShaderParam>& parameters, bool flag)
{
    // With an invalid handle the kernel and both arrays stay as the caller passed them.
    if (!handle.IsValid())
        return;
    if (!m_Serialize)
    {
        Real().ResolveComputeProgramResources(RealProgramOf(handle), kernel, constantBuffers, parameters, flag);
        return;
    }
    WriteCommand(kGfxCmd_ResolveComputeProgramResources);
    // The struct carries addresses of the caller's objects, not copies, because they are the
    // outputs. The wait below keeps them alive until the command has run.
    GfxCmdResolveComputeProgramResources args = {handle.object, &kernel, &constantBuffers, &parameters,
                                                 uint8_t(flag ? 1 : 0)};
    Write(args);
    SubmitAndWaitForCompletion();
}

// What goes into the stream is the cell, since the real program may not have been created yet when
// this is called. The direct path can look it up immediately.
void GfxDeviceClient::SetComputeProgram(ComputeProgramHandle handle)
{
    if (!m_Serialize)
    {
        Real().SetComputeProgram(RealProgramOf(handle));
        return;
    }
    WriteCommand(kGfxCmd_SetComputeProgram);
    WritePointer(handle.object);
}

// The three counts travel by value inside the command, in contrast to the overload below.
void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle handle, unsigned int x, unsigned int y,
                                             unsigned int z)
{
    if (!m_Serialize)
    {
        Real().DispatchComputeProgram(RealProgramOf(handle), x, y, z);
        return;
    }
    WriteCommand(kGfxCmd_DispatchComputeProgram);
    WritePointer(handle.object);
    Write<uint32_t>(x);
    Write<uint32_t>(y);
    Write<uint32_t>(z);
}

// The counts come from a buffer, named by ID, starting at the given offset. It has its own command
// code because its payload differs from the direct dispatch.
void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle handle, ComputeBufferID arguments,
                                             unsigned int offset)
{
    if (!m_Serialize)
    {
        Real().DispatchComputeProgram(RealProgramOf(handle), arguments, offset);
        return;
    }
    WriteCommand(kGfxCmd_DispatchComputeProgramIndirect);
    WritePointer(handle.object);
    Write<uint32_t>(arguments.m_ID);
    Write<uint32_t>(offset);
}

// The type is queued like other state, so it applies to the commands written after it.
void GfxDeviceClient::SetTargetQueueType(ComputeQueueType type)
{
    if (!m_Serialize)
    {
        Real().SetTargetQueueType(type);
        return;
    }
    WriteCommand(kGfxCmd_SetTargetQueueType);
    Write<uint32_t>(uint32_t(type));
}

// Compute constant buffers: one cell per buffer, handed out at once; the
// render thread puts the real handle in it.
void GfxDeviceClient::CreateComputeConstantBuffers(unsigned int count, const unsigned int* sizes,
                                                   ConstantBufferHandle* handles)
{
    // Handles are filled before the branch, so both modes give the caller cells. The size is kept
    // in the cell and is therefore not written to the stream below.
    for (unsigned int i = 0; i < count; ++i)
    {
        ComputeConstantBufferCell* cell = VORLA_NEW(ComputeConstantBufferCell, kMemGfxThread)();
        cell->size = sizes[i];
        handles[i] = ConstantBufferHandle(cell);
    }
    if (!m_Serialize)
    {
        // The real device writes its handles into a temporary array, as the caller's array already
        // holds the client's cells. They are then copied into the cells index by index.
        dynamic_array<ConstantBufferHandle> real(count, kMemTempAlloc);
        Real().CreateComputeConstantBuffers(count, sizes, real.data());
        for (unsigned int i = 0; i < count; ++i)
            static_cast<ComputeConstantBufferCell*>(handles[i].object)->realBuffer = real[i];
        return;
    }
    WriteCommand(kGfxCmd_CreateComputeConstantBuffers);
    Write<uint32_t>(count);
    for (unsigned int i = 0; i < count; ++i)
        WritePointer(handles[i].object);
}

// The caller's handles are reset in both modes, but after the loops that still need the pointers
// in them.
void GfxDeviceClient::DestroyComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DestroyComputeConstantBuffers);
        Write<uint32_t>(count);
        for (unsigned int i = 0; i < count; ++i)
            WritePointer(handles[i].object);
    }
    else
    {
        dynamic_array<ConstantBufferHandle> real(count, kMemTempAlloc);
        // Real handles are collected before the device call and the cells deleted after it, since
        // the cells are where the real handles are stored.
        for (unsigned int i = 0; i < count; ++i)
            real[i] = RealConstantBufferOf(handles[i]);
        Real().DestroyComputeConstantBuffers(count, real.data());
        for (unsigned int i = 0; i < count; ++i)
        {
            ComputeConstantBufferCell* cell = static_cast<ComputeConstantBufferCell*>(handles[i].object);
            // Empty handles may be mixed in with live ones, and have no cell to delete.
            if (cell != nullptr)
                VORLA_DELETE(cell, kMemGfxThread);
        }
    }
    for (unsigned int i = 0; i < count; ++i)
        handles[i].Reset();
}

void GfxDeviceClient::UpdateComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles,
                                                   unsigned int dirtyMask, unsigned long dataSize,
                                                   const unsigned char* data, const unsigned int* sizes,
                                                   const unsigned int* offsets, const int* bindPoints)
{
    // With no buffers there is nothing to update, so neither a command nor any data is written.
    if (count == 0)
        return;
    if (!m_Serialize)
    {
        dynamic_array<ConstantBufferHandle> real(count, kMemTempAlloc);
        for (unsigned int i = 0; i < count; ++i)
            real[i] = RealConstantBufferOf(handles[i]);
        Real().UpdateComputeConstantBuffers(count, real.data(), dirtyMask, dataSize, data, sizes, offsets, bindPoints);
        return;
    }
    WriteCommand(kGfxCmd_UpdateComputeConstantBuffers);
    Write<uint32_t>(count);
    Write<uint32_t>(dirtyMask);
    for (unsigned int i = 0; i < count; ++i)
    {
        // The parallel arrays are folded into one record per buffer, so a reader needs the count
        // alone to step through them.
        const GfxCmdComputeConstantBuffer entry = {handles[i].object, sizes[i], offsets[i], bindPoints[i]};
        Write(entry);
    }
    // Null data sends a byte count of zero whatever dataSize says: null with a dataSize of 256
    // writes 0. The records above keep the sizes they were given.
    const uint64_t sent = data != nullptr ? dataSize : 0;
    Write<uint64_t>(sent);
    Queue().WriteStreamingData(data, uint32_t(sent), 4, kGfxStreamChunkSize);
}

// Writes four sections, each led by its count: textures, samplers, buffers and random writes. With
// two textures, one buffer and no random writes, the stream holds 2, two texture records, 2, two
// samplers, 1, one buffer record and 0. Values are written rather than array pointers, so the
// caller may reuse its arrays after the call.
void GfxDeviceClient::UpdateComputeResources(unsigned int textureCount, const TextureID* textures,
                                             const TextureDimension* dimensions, const int* textureBinds,
                                             const unsigned int* samplers, unsigned int bufferCount,
                                             const ComputeBufferID* buffers, const int* bufferBinds,
                                             const ComputeBufferCounter* bufferCounters,
                                             unsigned int randomWriteCount, const ComputeBufferID* randomWrites,
                                             const int* randomWriteBinds,
                                             const ComputeBufferCounter* randomWriteCounters)
{
    if (!m_Serialize)
    {
        Real().UpdateComputeResources(textureCount, textures, dimensions, textureBinds, samplers, bufferCount,
                                      buffers, bufferBinds, bufferCounters, randomWriteCount, randomWrites,
                                      randomWriteBinds, randomWriteCounters);
        return;
    }
    WriteCommand(kGfxCmd_UpdateComputeResources);
    Write<uint32_t>(textureCount);
    for (unsigned int i = 0; i < textureCount; ++i)
        Write(GfxCmdComputeTexture{textures[i].m_ID, uint32_t(dimensions[i]), textureBinds[i]});
    // One sampler value per texture.
    Write<uint32_t>(textureCount);
    for (unsigned int i = 0; i < textureCount; ++i)
        Write<uint32_t>(samplers[i]);
    Write<uint32_t>(bufferCount);
    for (unsigned int i = 0; i < bufferCount; ++i)
        Write(GfxCmdComputeBufferBinding{buffers[i].m_ID, bufferBinds[i], bufferCounters[i].bindIndex,
                                         bufferCounters[i].offset});
    // Uses the same record type as the buffers above. Position in the stream is what tells the two
    // apart, so the order of the sections must be kept.
    Write<uint32_t>(randomWriteCount);
    for (unsigned int i = 0; i < randomWriteCount; ++i)
        Write(GfxCmdComputeBufferBinding{randomWrites[i].m_ID, randomWriteBinds[i],
                                         randomWriteCounters[i].bindIndex, randomWriteCounters[i].offset});
}
