// The Metal device's compute side: compute buffers and their counters,
// compute programs and their dispatch, random-write targets.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/GfxDevice/metal/BlitMetal.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Platform/Metal/MTLBuffer.h"
#include "Platform/Metal/MTLCommandEncoder.h"
#include "Platform/Metal/MTLCommandQueue.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/Metal/MTLLibrary.h"
#include "Platform/Metal/MTLRenderPipeline.h"

#include <algorithm>
#include <climits>
#include <cstring>

using namespace mtl;

namespace
{
// The cast is unchecked, so each GfxBuffer handed to this device must really be a BufferMetal. A
// null pointer stays null through the cast, which lets CopyComputeBufferCount convert first and
// test afterwards.
BufferMetal* AsBufferMetal(GfxBuffer* buffer)
{
    return static_cast<BufferMetal*>(buffer);
}

// A handle carries its program as a bare pointer in object. Nothing checks the type, and the
// callers treat a null result as no program.
metal::ComputeProgramMetal* AsProgram(ComputeProgramHandle handle)
{
    return static_cast<metal::ComputeProgramMetal*>(handle.object);
}

// Metal takes the thread group size with each dispatch instead of reading it from the pipeline
// state, so the three sizes stored by CreateComputeProgram are turned into an MTLSize here.
MTLSize ThreadGroupSize(const metal::ComputeProgramMetal& program)
{
    return MTLSize{program.threadGroupSize[0], program.threadGroupSize[1], program.threadGroupSize[2]};
}
} // namespace

// ---------------------------------------------------------------------------
// Compute buffers.

BufferMetal* GfxDeviceMetal::FindComputeBuffer(ComputeBufferID id) const
{
    const auto it = m_ComputeBuffers.find(id.m_ID);
    return it != m_ComputeBuffers.end() ? it->second : nullptr;
}

// The table holds plain pointers and does not own the buffers. A buffer registered here has to go
// through RemoveComputeBuffer before it is deleted, or FindComputeBuffer would keep returning it.
// An id of 0 is refused, as it stands for no buffer, and a second buffer with the same id replaces
// the first.
void GfxDeviceMetal::AddComputeBuffer(BufferMetal* buffer)
{
    if (buffer != nullptr && buffer->HasComputeTarget() && buffer->desc.computeID.m_ID != 0)
        m_ComputeBuffers[buffer->desc.computeID.m_ID] = buffer;
}

void GfxDeviceMetal::RemoveComputeBuffer(BufferMetal* buffer)
{
    if (buffer == nullptr || !buffer->HasComputeTarget())
        return;
    const auto it = m_ComputeBuffers.find(buffer->desc.computeID.m_ID);
    // The id may by now belong to another buffer that replaced this one in the table. In that case
    // neither the entry nor the id is touched, since both are still in use by the newer buffer.
    if (it == m_ComputeBuffers.end() || it->second != buffer)
        return;
    m_ComputeBuffers.erase(it);
    FreeComputeBufferID(buffer->desc.computeID);
}

void GfxDeviceMetal::SetComputeBufferData(GfxBuffer* buffer, const void* data, unsigned long size,
                                          unsigned long offset)
{
    if (buffer != nullptr)
        AsBufferMetal(buffer)->SetData(*this, data, size, offset);
}

void GfxDeviceMetal::GetComputeBufferData(GfxBuffer* buffer, void* destination, unsigned long size,
                                          unsigned long offset)
{
    if (buffer != nullptr)
        AsBufferMetal(buffer)->GetData(*this, destination, size, offset);
}

void GfxDeviceMetal::SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value)
{
    if (buffer != nullptr)
        AsBufferMetal(buffer)->SetCounterValue(*this, value);
}

// Copies the 4-byte counter on the GPU timeline with a blit, so the CPU does not wait for the
// value. The offset counts from the start of the destination's data, not from the start of its
// storage.
void GfxDeviceMetal::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset)
{
    BufferMetal* from = AsBufferMetal(source);
    BufferMetal* to = AsBufferMetal(destination);
    if (from == nullptr || to == nullptr || from->GetMTLBuffer() == nullptr || to->GetMTLBuffer() == nullptr)
        return;
    // The word must land inside the destination's storage.
    const uint64_t target = uint64_t(to->GetDataOffset()) + offset;
    // Sizes are relative to the buffer's own area, not to the whole MTLBuffer. With a data offset
    // of 4 and an area of 16 bytes, offset 8 gives target 12 and 12 + 4 = 16 fits, while offset 12
    // gives target 16 and is dropped. The sum is 64-bit, so a large offset cannot wrap back into
    // range.
    if (target + 4 > to->GetArea().size)
        return;
    // A Metal command buffer allows one open encoder at a time, so the render pass and any compute
    // encoder must end before the blit encoder is requested.
    metal::EndPassForOwnEncoder(*this);
    EndComputeEncoding();
    MTLBlitCommandEncoder* blit = GetBlitCommandEncoder();
    if (blit == nullptr)
        return;
    from->Touch();
    to->Touch();
    // The source is read at the start of its area, where the counter word sits in front of the
    // data. The destination adds target, which already includes its data offset.
    blit->copyFromBuffer(from->GetMTLBuffer(), from->GetArea().offset, to->GetMTLBuffer(),
                         to->GetArea().offset + target, 4);
    blit->endEncoding();
    // The copy has only been recorded at this point. Naming the command buffer as the data's
    // writer lets a later CPU read know which work it depends on.
    to->SetDataWriter(m_Context.commandBuffer);
}

// ---------------------------------------------------------------------------
// Binding buffers to stages.

void GfxDeviceMetal::BindStageBuffer(BufferMetal* buffer, int slot, ShaderType shaderType)
{
    if (slot < 0 || slot >= kMaxBufferSlots)
        return;
    MTLBuffer* native = buffer->GetMTLBuffer();
    // The counter word, when there is one, is the first word the shader sees.
    const uint64_t offset = buffer->GetArea().offset;
    if (shaderType == kShaderNone)
    {
        // The live encoder accepts slots up to kMaxBufferSlots, but only those below kComputeSlots
        // are recorded. A buffer in a higher slot is therefore not reapplied to a new encoder and
        // not seen by MarkWriters.
        if (slot < kComputeSlots)
        {
            m_ComputeBufferBindings[slot].buffer = native;
            m_ComputeBufferBindings[slot].offset = offset;
        }
        if (m_Context.computeEncoder != nullptr)
            m_Context.computeEncoder->setBuffer(native, offset, uint64_t(slot));
    }
    else
    {
        if (slot < kComputeSlots)
        {
            ComputeBufferBinding& binding = m_StageBufferBindings[shaderType == kShaderVertex ? 0 : 1][slot];
            binding.buffer = native;
            binding.offset = offset;
        }
        // Without an open render encoder the binding is only remembered; ReapplyStageBuffers sets
        // it once there is one.
        if (m_Context.renderEncoder == nullptr)
            return;
        if (shaderType == kShaderVertex)
            m_Context.renderEncoder->setVertexBuffer(native, offset, uint64_t(slot));
        else
            m_Context.renderEncoder->setFragmentBuffer(native, offset, uint64_t(slot));
    }
}

// A new render encoder starts with no buffers bound, so the recorded ones are set again from
// m_StageBufferBindings. Empty slots are skipped, which leaves whatever else was bound there in
// place.
void GfxDeviceMetal::ReapplyStageBuffers()
{
    MTLRenderCommandEncoder* encoder = m_Context.renderEncoder;
    if (encoder == nullptr)
        return;
    for (int slot = 0; slot < kComputeSlots; ++slot)
    {
        const ComputeBufferBinding& vertex = m_StageBufferBindings[0][slot];
        if (vertex.buffer)
            encoder->setVertexBuffer(vertex.buffer.get(), vertex.offset, uint64_t(slot));
        const ComputeBufferBinding& fragment = m_StageBufferBindings[1][slot];
        if (fragment.buffer)
            encoder->setFragmentBuffer(fragment.buffer.get(), fragment.offset, uint64_t(slot));
    }
}

void GfxDeviceMetal::ForgetStageBuffers()
{
    for (auto& stage : m_StageBufferBindings)
        for (ComputeBufferBinding& binding : stage)
            binding = ComputeBufferBinding();
}

// Binds a compute buffer to a draw stage. An unknown id returns early and leaves the slot's
// earlier binding as it was. Everything but kShaderVertex is folded into the fragment stage, so
// kShaderNone cannot reach the compute branch of BindStageBuffer from here.
void GfxDeviceMetal::SetComputeBufferForShader(ComputeBufferID id, int slot, ShaderType shaderType, bool write)
{
    BufferMetal* buffer = FindComputeBuffer(id);
    if (buffer == nullptr)
        return;
    buffer->Touch();
    const int stage = shaderType == kShaderVertex ? 0 : 1;
    BindStageBuffer(buffer, slot, stage == 0 ? kShaderVertex : kShaderFragment);
    if (slot >= 0 && slot < kComputeSlots)
    {
        // The id and the write flag go in after BindStageBuffer has stored the native buffer.
        // MarkWriters needs all three: it skips slots without a buffer or id and uses write to
        // decide whether the data changes.
        m_StageBufferBindings[stage][slot].id = id;
        m_StageBufferBindings[stage][slot].write = write;
    }
    if (write)
        buffer->SetDataWriter(m_Context.commandBuffer);
    // The counter is marked even for a read-only binding, because the bound range begins at the
    // counter word and so exposes it to the shader whatever write says.
    if (buffer->HasCounter())
        buffer->SetCounterWriter(m_Context.commandBuffer);
}

void GfxDeviceMetal::SetComputeBuffer(ComputeBufferID id, int slot, bool write)
{
    BufferMetal* buffer = FindComputeBuffer(id);
    if (buffer == nullptr)
        return;
    buffer->Touch();
    BindStageBuffer(buffer, slot, kShaderNone);
    if (slot >= 0 && slot < kComputeSlots)
    {
        m_ComputeBufferBindings[slot].id = id;
        m_ComputeBufferBindings[slot].write = write;
    }
    if (write)
        buffer->SetDataWriter(m_Context.commandBuffer);
    if (buffer->HasCounter())
        buffer->SetCounterWriter(m_Context.commandBuffer);
}

// The binding is recorded even when no compute encoder is open, so that ReapplyComputeBindings can
// restore it later. A sampler of -1 means the texture comes without one.
void GfxDeviceMetal::SetComputeTexture(int unit, int sampler, TextureID id)
{
    if (unit >= 0 && unit < kComputeSlots)
    {
        m_ComputeTextureBindings[unit].id = id;
        m_ComputeTextureBindings[unit].sampler = sampler;
    }
    m_Textures.SetTexture(kMetalStageCompute, unit, sampler, id, nullptr, m_Context.computeEncoder);
}

void GfxDeviceMetal::ReapplyComputeBindings()
{
    MTLComputeCommandEncoder* encoder = m_Context.computeEncoder;
    if (encoder == nullptr)
        return;
    for (int slot = 0; slot < kComputeSlots; ++slot)
    {
        if (m_ComputeBufferBindings[slot].buffer)
            encoder->setBuffer(m_ComputeBufferBindings[slot].buffer.get(), m_ComputeBufferBindings[slot].offset,
                               uint64_t(slot));
        if (m_ComputeTextureBindings[slot].id.IsValid())
            m_Textures.SetTexture(kMetalStageCompute, slot, m_ComputeTextureBindings[slot].sampler,
                                  m_ComputeTextureBindings[slot].id, nullptr, encoder);
    }
    // The new encoder holds none of the constant buffers set on the previous one, so the manager's
    // record of bound state has to be dropped before BindBuffers sets them again.
    m_ConstantBuffers.OnBufferStatesInvalidated();
    m_ConstantBuffers.BindBuffers(nullptr, encoder);
}

// Binding names the current command buffer as writer, but a CPU read before
// the dispatch or draw commits that one.
void GfxDeviceMetal::MarkWriters(const ComputeBufferBinding* bindings)
{
    for (int slot = 0; slot < kComputeSlots; ++slot)
    {
        const ComputeBufferBinding& binding = bindings[slot];
        if (!binding.buffer || binding.id.m_ID == 0)
            continue;
        BufferMetal* buffer = FindComputeBuffer(binding.id);
        if (buffer == nullptr)
            continue;
        // The writer is set again from the current m_Context.commandBuffer. If a read committed
        // the earlier buffer after binding, the dispatch landed in a newer one, and a CPU read
        // must wait for that one.
        if (binding.write)
            buffer->SetDataWriter(m_Context.commandBuffer);
        if (buffer->HasCounter())
            buffer->SetCounterWriter(m_Context.commandBuffer);
    }
}

void GfxDeviceMetal::ForgetComputeBindings()
{
    for (int slot = 0; slot < kComputeSlots; ++slot)
    {
        m_ComputeBufferBindings[slot] = ComputeBufferBinding();
        m_ComputeTextureBindings[slot] = ComputeTextureBinding();
    }
}

// ---------------------------------------------------------------------------
// Random-write targets.

void GfxDeviceMetal::SetRandomWriteTarget(int index, TextureID texture, ComputeBufferID buffer)
{
    if (index < 0 || index >= kMaxRandomWriteTargets)
    {
        ErrorString("Random write target index out of bounds");
        return;
    }
    // Tracks the upper end of the range that BindFragmentRandomWriteTargets walks. Setting targets
    // 1 and 4 leaves it at 4, so indices 0 to 4 are visited. It only rises here;
    // ClearRandomWriteTargets puts it back to -1.
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWriteTextures[index] = texture;
    m_RandomWriteBuffers[index] = buffer;
}

void GfxDeviceMetal::SetRandomWriteTargetTexture(int index, TextureID id)
{
    // The empty buffer id clears any buffer previously set at this index, so an index holds either
    // a texture or a buffer, not both. SetRandomWriteTargetBuffer does the reverse.
    SetRandomWriteTarget(index, id, ComputeBufferID());
}

void GfxDeviceMetal::SetRandomWriteTargetBuffer(int index, ComputeBufferID id)
{
    SetRandomWriteTarget(index, TextureID(), id);
}

void GfxDeviceMetal::ClearRandomWriteTargets()
{
    for (int i = 0; i < kMaxRandomWriteTargets; ++i)
    {
        m_RandomWriteTextures[i] = TextureID();
        m_RandomWriteBuffers[i] = ComputeBufferID();
    }
    m_RandomWriteHighest = -1;
}

// The target index doubles as the texture unit or buffer slot in the fragment stage. With
// m_RandomWriteHighest at -1 the loop does not run. For an index in the range that was never set,
// the buffer path simply returns when the id is not in m_ComputeBuffers.
void GfxDeviceMetal::BindFragmentRandomWriteTargets()
{
    for (int i = 0; i <= m_RandomWriteHighest; ++i)
    {
        if (m_RandomWriteTextures[i].IsValid())
        {
            GfxTextureParam texture{};
            texture.textureID = m_RandomWriteTextures[i];
            texture.textureUnit = i;
            // Random writes address texels directly, so no sampler is attached.
            texture.samplerUnit = -1;
            SetTextures(kShaderFragment, 1, &texture);
        }
        else
            SetComputeBufferForShader(m_RandomWriteBuffers[i], i, kShaderFragment, true);
    }
}

// ---------------------------------------------------------------------------
// Compute programs.

MTLComputePipelineState* GfxDeviceMetal::GetComputePipeline(MTLFunction* function)
{
    MTLComputePipelineState* state = nullptr;
    if (function == nullptr || m_ComputePipelines.Find(function, &state))
        return state;
    // The error object from Metal is autoreleased. The pool lasts until the function returns, so
    // its strings are still valid when they are printed.
    MTLAutoreleasePool pool;
    MTLComputePipelineDescriptor* descriptor = MTLComputePipelineDescriptor::New();
    descriptor->setComputeFunction(function);
    MTLError* error = nullptr;
    state = m_Device->newComputePipelineStateWithDescriptor(descriptor, 0, nullptr, &error);
    Release(descriptor);
    if (error != nullptr)
        printf_console("Metal: Error creating compute pipeline state: %s\n%s\n", error->localizedDescription(),
                       error->localizedFailureReason());
    m_ComputePipelines.Insert(function, state);
    Release(state);
    return state;
}

// Turns a blob into a program in steps: split off the trailer, compile the source, look up the
// entry function, build the pipeline. Each failing step returns an empty handle, and references to
// the library and function are released as soon as the next object exists.
ComputeProgramHandle GfxDeviceMetal::CreateComputeProgram(const unsigned char* blob, unsigned long size)
{
    if ((GetGraphicsCaps().shaderCaps & kShaderRequireCompute) == 0)
        return ComputeProgramHandle();
    // A blob shorter than its trailer has no source at all.
    const metal::ComputeBlobParts parts = metal::SplitComputeProgramBlob(blob, size);
    MTLLibrary* library = parts.valid ? CreateMTLLibraryFromSource(m_Device, parts.source, parts.sourceLength, false,
                                                                   MetalIORemapState())
                                      : nullptr;
    if (library == nullptr)
    {
        printf_console("Metal: Failed to create compute library\n");
        return ComputeProgramHandle();
    }
    MTLFunction* function = library->newFunctionWithName(metal::kComputeEntryName);
    Release(library);
    if (function == nullptr)
    {
        printf_console("Metal: Failed to get shader entry point\n");
        return ComputeProgramHandle();
    }
    MTLComputePipelineState* state = GetComputePipeline(function);
    Release(function);
    if (state == nullptr)
        return ComputeProgramHandle();

    metal::ComputeProgramMetal* program = VORLA_NEW(metal::ComputeProgramMetal, kMemGfxDevice)();
    // GetComputePipeline hands out a borrowed state, so the program takes its own reference;
    // DestroyComputeProgram releases it.
    program->state = Retain(state);
    for (int i = 0; i < 3; ++i)
        program->threadGroupSize[i] = parts.threadGroupSize[i];
    // Widening the first factor makes the whole product 64-bit. Sizes of 8, 8 and 1 give 64
    // threads, while 1024 x 1024 x 4096 is 2^32 and would wrap to 0 in 32 bits. Going over the
    // limit is only logged; the program is still returned.
    const uint64_t threads =
        uint64_t(parts.threadGroupSize[0]) * parts.threadGroupSize[1] * parts.threadGroupSize[2];
    const uint64_t limit = state->maxTotalThreadsPerThreadgroup();
    if (threads > limit)
        printf_console("Metal: Compute shader has %d threads in a threadgroup which is more than the supported max "
                       "of %d in this device\n",
                       int(std::min<uint64_t>(threads, INT_MAX)), int(std::min<uint64_t>(limit, INT_MAX)));
    return ComputeProgramHandle(program);
}

void GfxDeviceMetal::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    metal::ComputeProgramMetal* program = AsProgram(handle);
    if (program == nullptr)
        return;
    // The cache entry and the device's current pointers are matched by address, so they are
    // cleared while the program still holds its reference. Otherwise a later object at the same
    // address could be taken for this one.
    m_ComputePipelines.RemoveState(program->state);
    if (m_ActiveComputeProgram == program)
        m_ActiveComputeProgram = nullptr;
    if (m_CurrentComputePipeline == program->state)
        m_CurrentComputePipeline = nullptr;
    Release(program->state);
    VORLA_DELETE(program, kMemGfxDevice);
    // Only the caller's own handle is emptied. Other copies still point at the deleted program and
    // must not be used.
    handle.Reset();
}

// Starts a program: it must come before the constant buffer and resource updates, since it forgets
// all earlier compute bindings. An empty handle is ignored and leaves the previous program active.
void GfxDeviceMetal::SetComputeProgram(ComputeProgramHandle handle)
{
    metal::ComputeProgramMetal* program = AsProgram(handle);
    if (program == nullptr)
        return;
    metal::EndPassForOwnEncoder(*this);
    EndComputeEncoding();
    PrepareCommandBufferIfNeeded();
    // The encoder comes back autoreleased, so it is retained to outlive the current pool and serve
    // the updates and the dispatch that follow.
    if (m_Context.commandBuffer != nullptr)
        m_Context.computeEncoder = Retain(m_Context.commandBuffer->computeCommandEncoder());
    InvalidateState();
    ForgetComputeBindings();
    m_ActiveComputeProgram = program;
    // Clearing the current pipeline makes the next SetUpCompute set the state on the new encoder,
    // even when the same program is selected twice in a row.
    m_CurrentComputePipeline = nullptr;
}

// Gives the updates and dispatches an open encoder with the active program's pipeline set. A false
// result means there is no active program or no encoder could be had, and nothing may be encoded.
// It may replace m_Context.computeEncoder, so callers read that field after the call.
bool GfxDeviceMetal::SetUpCompute()
{
    if (m_ActiveComputeProgram == nullptr)
        return false;
    if (m_Context.commandBuffer == nullptr)
        PrepareCommandBufferIfNeeded();
    if (m_Context.computeEncoder == nullptr && m_Context.commandBuffer != nullptr)
    {
        // A commit (a CPU read, a flush) ended the program's encoder; the
        // new one needs the program's bindings.
        metal::EndPassForOwnEncoder(*this);
        m_Context.computeEncoder = Retain(m_Context.commandBuffer->computeCommandEncoder());
        InvalidateState();
        ReapplyComputeBindings();
    }
    MTLComputeCommandEncoder* encoder = m_Context.computeEncoder;
    if (encoder == nullptr)
        return false;
    // A pipeline state set on one encoder does not carry over to the next, so the encoder is
    // compared as well as the state.
    if (m_CurrentComputePipeline != m_ActiveComputeProgram->state || m_CurrentComputePipelineEncoder != encoder)
    {
        encoder->setComputePipelineState(m_ActiveComputeProgram->state);
        m_CurrentComputePipeline = m_ActiveComputeProgram->state;
        m_CurrentComputePipelineEncoder = encoder;
    }
    return true;
}

// Works in two passes: every bound constant buffer is registered first, then the data is written
// and the set is bound to the encoder. The handles are ignored; buffers are told apart by size and
// position in the arrays. A negative bind point means the program does not use that buffer.
void GfxDeviceMetal::UpdateComputeConstantBuffers(unsigned int count, ConstantBufferHandle*, unsigned int,
                                                  unsigned long, const unsigned char* data, const unsigned int* sizes,
                                                  const unsigned int* offsets, const int* bindPoints)
{
    if (!SetUpCompute() || bindPoints == nullptr || sizes == nullptr)
        return;
    bool any = false;
    for (unsigned int i = 0; i < count; ++i)
    {
        if (bindPoints[i] < 0)
            continue;
        // The old bindings are cleared only when the first used buffer turns up, so a call in
        // which every bind point is negative leaves the previous constants bound.
        if (!any)
        {
            m_ConstantBuffers.SyncScratchArea();
            m_ConstantBuffers.ClearBindings();
            any = true;
        }
        // The size fills the upper 32 bits and the array index the lower ones: size 64 at index 2
        // gives 0x0000004000000002. The index keeps two buffers of equal size apart, and the
        // second pass must build the same key to find the binding.
        const CbKey key = (CbKey(sizes[i]) << 32) | CbKey(i);
        m_ConstantBuffers.RegisterConstantBuffer(key, sizes[i], false, kShaderNone, bindPoints[i]);
    }
    if (!any)
        return;
    for (unsigned int i = 0; i < count; ++i)
    {
        if (bindPoints[i] < 0 || data == nullptr)
            continue;
        const int binding = m_ConstantBuffers.FindCbIndex((CbKey(sizes[i]) << 32) | CbKey(i));
        m_ConstantBuffers.WriteConstant(binding, 0, data + (offsets != nullptr ? offsets[i] : 0), sizes[i]);
    }
    m_ConstantBuffers.BindBuffers(nullptr, m_Context.computeEncoder);
    m_ConstantBuffers.SyncScratchArea();
}

void GfxDeviceMetal::UpdateComputeResources(unsigned int textureCount, const TextureID* textures,
                                            const TextureDimension*, const int* textureBinds, const unsigned int*,
                                            unsigned int bufferCount, const ComputeBufferID* buffers,
                                            const int* bufferBinds, const ComputeBufferCounter*,
                                            unsigned int randomWriteCount, const ComputeBufferID* randomWrites,
                                            const int* randomWriteBinds, const ComputeBufferCounter*)
{
    if (!SetUpCompute())
        return;
    for (unsigned int i = 0; i < textureCount && textures != nullptr && textureBinds != nullptr; ++i)
    {
        if (!textures[i].IsValid())
            continue;
        // One integer packs both units, the texture unit in the low 16 bits and the sampler in the
        // high 16. 0x00020005 is unit 5 with sampler 2; 0xFFFF0003 is unit 3 with sampler -1,
        // because the int16_t step restores the sign.
        const uint32_t bind = uint32_t(textureBinds[i]);
        // A sampler unit of 0xFFFF (-1) means none.
        const int samplerUnit = int(int16_t(uint16_t(bind >> 16)));
        SetComputeTexture(int(bind & 0xFFFF), samplerUnit, textures[i]);
    }
    for (unsigned int i = 0; i < bufferCount && buffers != nullptr && bufferBinds != nullptr; ++i)
        SetComputeBuffer(buffers[i], bufferBinds[i], false);
    for (unsigned int i = 0; i < randomWriteCount && randomWrites != nullptr && randomWriteBinds != nullptr; ++i)
    {
        const int bind = randomWriteBinds[i];
        // The top bit marks a random-write texture. Its unit is in the remaining 31 bits, so
        // 0x80000002 means unit 2, and the id travels in the buffer id's m_ID field. Without that
        // bit the value is a plain buffer slot.
        if (bind < 0)
            SetComputeTexture(int(uint32_t(bind) & 0x7FFFFFFFu), -1, TextureID(randomWrites[i].m_ID));
        else
            SetComputeBuffer(randomWrites[i], bind, true);
    }
}

// The pipeline comes from m_ActiveComputeProgram, while the handle supplies the thread group size,
// so the same handle must have been passed to SetComputeProgram before. x, y and z count thread
// groups, not threads: 4 groups of 8 threads run 32 along that axis.
void GfxDeviceMetal::DispatchComputeProgram(ComputeProgramHandle handle, unsigned int x, unsigned int y,
                                            unsigned int z)
{
    metal::ComputeProgramMetal* program = AsProgram(handle);
    if (program == nullptr)
        return;
    if (SetUpCompute())
    {
        m_Context.computeEncoder->dispatchThreadgroups(MTLSize{x, y, z}, ThreadGroupSize(*program));
        MarkWriters(m_ComputeBufferBindings);
    }
    // The encoder is closed after each dispatch. A further dispatch of the same program goes
    // through SetUpCompute, which opens a new one and reapplies the recorded bindings.
    EndComputeEncoding();
}

void GfxDeviceMetal::DispatchComputeProgram(ComputeProgramHandle handle, ComputeBufferID arguments,
                                            unsigned int offset)
{
    metal::ComputeProgramMetal* program = AsProgram(handle);
    if (program == nullptr)
        return;
    BufferMetal* buffer = FindComputeBuffer(arguments);
    // The three counts must lie inside the buffer's storage.
    const uint64_t start = buffer != nullptr ? uint64_t(buffer->GetDataOffset()) + offset : 0;
    // The arguments are three 32-bit group counts, 12 bytes in all. In an area of 32 bytes the
    // last valid start is 20. A missing buffer or a start beyond that skips the dispatch, but the
    // encoder is still ended below.
    if (buffer != nullptr && buffer->GetMTLBuffer() != nullptr && start + 12 <= buffer->GetArea().size)
    {
        buffer->Touch();
        if (GetGraphicsCaps().metal.hasIndirectDraws)
        {
            if (SetUpCompute())
            {
                // The GPU reads the counts when the dispatch runs, so values written by earlier
                // work in the same command buffer are picked up without a CPU wait.
                m_Context.computeEncoder->dispatchThreadgroupsWithIndirectBuffer(
                    buffer->GetMTLBuffer(), buffer->GetArea().offset + start, ThreadGroupSize(*program));
                MarkWriters(m_ComputeBufferBindings);
            }
        }
        else
        {
            // Counts the GPU wrote must be there before the CPU reads them.
            buffer->SyncData(*this);
            uint32_t groups[3];
            std::memcpy(groups, buffer->GetArea().contents + buffer->GetArea().offset + start, sizeof(groups));
            // SetUpCompute comes after SyncData because the sync may commit the command buffer and
            // end the encoder. An encoder obtained before it could already be closed by the time
            // of the dispatch.
            if (SetUpCompute())
            {
                m_Context.computeEncoder->dispatchThreadgroups(MTLSize{groups[0], groups[1], groups[2]},
                                                               ThreadGroupSize(*program));
                MarkWriters(m_ComputeBufferBindings);
            }
        }
    }
    EndComputeEncoding();
}
