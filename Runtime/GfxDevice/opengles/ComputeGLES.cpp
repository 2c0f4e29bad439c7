/*
 * Runs compute programs and tracks shader writes, so that memory barriers are issued only where a
 * later use needs them. Binding calls compare a resource's last write time with the last barrier
 * of the kind they need and collect pending bits; DoMemoryBarriers issues the relevant ones just
 * before the dispatch, so bindings have to be set before it. Buffer counters sit in slots of one
 * shared staging buffer while bound and are copied back to their own storage when another buffer
 * takes the slot. Compute buffers and constant buffers are looked up by id.
 */
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
// The one instance that GetComputeGLES hands out. It is null before construction and after
// destruction, so callers test it; BufferGLES reaches the registry this way.
ComputeGLES* s_Compute = nullptr;

bool HasComputeSupport()
{
    return GetGraphicsCapsGLES().hasComputeShader;
}

// Null for a buffer whose targets carry no counter bit, so each caller tests the result before
// copying.
DataBufferGLES* CounterStorage(BufferGLES& buffer)
{
    return buffer.GetCounterBuffer();
}

// Binds sampler 0: the texture's own sampling state applies.
constexpr uint32_t kNoInlineSampler = 512;

// Layers an image binding and a view cover: arrays their layers, cubes their faces.
int LayerCount(const GLESTexture& texture)
{
    switch (texture.target)
    {
        case GL_TEXTURE_2D_ARRAY:
        case GL_TEXTURE_CUBE_MAP:
        case GL_TEXTURE_CUBE_MAP_ARRAY:
            return std::max(texture.depth, 1);
        default:
            return 1;
    }
}

// A 3D texture is layered for an image binding although LayerCount gives it 1: a texture view of a
// 3D texture takes exactly one layer, while its image binding should still reach all slices.
bool IsLayered(GLenum target)
{
    return target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP || target == GL_TEXTURE_CUBE_MAP_ARRAY
        || target == GL_TEXTURE_3D;
}
} // namespace

// The table is indexed by BarrierKind, so its order must follow that enum; a new kind needs its
// bit at the same position. A kind out of range gives 0, which adds nothing to a mask.
GLbitfield gles::BarrierBit(BarrierKind kind)
{
    static const GLbitfield kBits[kBarrierKindCount] = {
        GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT, GL_UNIFORM_BARRIER_BIT,
        GL_TEXTURE_FETCH_BARRIER_BIT, GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
        GL_PIXEL_BUFFER_BARRIER_BIT, GL_TEXTURE_UPDATE_BARRIER_BIT, GL_BUFFER_UPDATE_BARRIER_BIT,
        GL_FRAMEBUFFER_BARRIER_BIT, GL_TRANSFORM_FEEDBACK_BARRIER_BIT, GL_ATOMIC_COUNTER_BARRIER_BIT,
        GL_SHADER_STORAGE_BARRIER_BIT,
    };
    return kind >= 0 && kind < kBarrierKindCount ? kBits[kind] : 0;
}

ComputeGLES* GetComputeGLES()
{
    return s_Compute;
}

ComputeGLES::ComputeGLES(GfxDevice& device)
    : m_Device(device)
{
    s_Compute = this;
    ClearAtomicCounterStaging();
}

ComputeGLES::~ComputeGLES()
{
    // The pool may be gone by now: these buffers are deleted, not pooled.
    if (m_CounterStaging != nullptr)
        VORLA_DELETE(m_CounterStaging, kMemGfxDevice);
    for (auto& entry : m_ComputeConstantBuffers)
        VORLA_DELETE(entry.second, kMemGfxDevice);
    m_ComputeConstantBuffers.clear();
    // The registered buffers are not owned and may outlive this object. Their slot numbers refer
    // to the staging buffer deleted above, so they are set back to none.
    for (auto& entry : m_ComputeBuffers)
        if (ComputeDataGLES* data = entry.second->GetComputeData())
            data->counterSlot = -1;
    // Once this is null, a BufferGLES destroyed later skips its unregistering instead of calling
    // into a dead object.
    if (s_Compute == this)
        s_Compute = nullptr;
}

// --- Memory barriers

void ComputeGLES::AddPendingBarrier(uint64_t writeTime, gles::BarrierKind kind)
{
    // Times come from the m_BarrierTime clock. If the last barrier of this kind was at 5, a write
    // stamped 5 or earlier is already covered, while one stamped 6 sets the bit. Nothing is issued
    // here; the bit waits for DoMemoryBarriers.
    if (writeTime > m_LastBarrier[kind])
        m_PendingBarriers |= gles::BarrierBit(kind);
}

void ComputeGLES::DoMemoryBarriers()
{
    if (m_PendingBarriers != 0)
    {
        // Only kinds the coming command can be affected by are issued. With shader storage and
        // command bits pending and a mask holding just shader storage, the command bit stays
        // pending until a mask that includes it, or an immediate barrier, comes along.
        const uint32_t issued = m_PendingBarriers & m_RelevantBarriers;
        if (issued != 0)
        {
            gGL->glMemoryBarrier(issued);
            // One GL call served all the issued kinds, so they share one time. The clock moves on
            // afterwards, which makes a write stamped with the new time newer than this barrier.
            for (int kind = 0; kind < gles::kBarrierKindCount; ++kind)
                if ((issued & gles::BarrierBit(static_cast<gles::BarrierKind>(kind))) != 0)
                    m_LastBarrier[kind] = m_BarrierTime;
            m_PendingBarriers &= ~issued;
        }
        ++m_BarrierTime;
    }
    // Also when nothing was pending: a dispatch's mask must not carry over to
    // the next draw, which relies on the draw mask being back.
    m_RelevantBarriers = gles::kBarrierMaskDraw;
}

// For work done right away, such as an upload, a map or a copy, which cannot wait for the next
// dispatch. The GL barrier covers all earlier shader writes and not just one resource's, so the
// pending bit of this kind can be dropped for every resource that asked for it.
void ComputeGLES::MemoryBarrierImmediate(uint64_t writeTime, gles::BarrierKind kind)
{
    if (m_LastBarrier[kind] >= writeTime)
        return;
    const GLbitfield bit = gles::BarrierBit(kind);
    gGL->glMemoryBarrier(bit);
    m_LastBarrier[kind] = m_BarrierTime;
    ++m_BarrierTime;
    m_PendingBarriers &= ~bit;
}

// --- Random-write targets

void ComputeGLES::SetRandomWriteTargetTexture(int index, TextureID id)
{
    if (index < 0 || index >= kRandomWriteTargetCount)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // The highest index used bounds the loop in ClearRandomWriteTargets. A target index holds
    // either a texture or a buffer, so setting one kind clears the other at the same index.
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWriteTextures[index] = id;
    m_RandomWriteBuffers[index] = ComputeBufferID();
}

void ComputeGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID id)
{
    if (index < 0 || index >= kRandomWriteTargetCount)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWriteBuffers[index] = id;
    m_RandomWriteTextures[index] = TextureID();
}

void ComputeGLES::ClearRandomWriteTargets()
{
    // After targets 1 and 4 were set this clears 0 to 4. With the highest index at -1 the loop
    // does not run, so clearing twice costs nothing.
    for (int i = 0; i <= m_RandomWriteHighest; ++i)
    {
        m_RandomWriteTextures[i] = TextureID();
        m_RandomWriteBuffers[i] = ComputeBufferID();
    }
    m_RandomWriteHighest = -1;
}

// --- Compute buffers and counters

void ComputeGLES::AddComputeBuffer(ComputeBufferID id, BufferGLES* buffer)
{
    // An id registered again points to the newer buffer from then on. Only the pointer is kept, so
    // a buffer must call RemoveComputeBuffer before it dies, as its destructor does.
    if (id.IsValid() && buffer != nullptr)
        m_ComputeBuffers[id.m_ID] = buffer;
}

// Drops every reference held here to a buffer about to go: its buffer texture, its registry entry,
// its random-write targets and its counter slot.
void ComputeGLES::RemoveComputeBuffer(ComputeBufferID id, BufferGLES* buffer)
{
    ComputeDataGLES* data = buffer != nullptr ? buffer->GetComputeData() : nullptr;
    if (data != nullptr && data->bufferTexture.IsValid())
    {
        m_Device.DeleteTexture(data->bufferTexture);
        m_Device.FreeTextureID(data->bufferTexture);
        data->bufferTexture = TextureID();
    }
    auto it = m_ComputeBuffers.find(id.m_ID);
    // The id may have been registered again for another buffer, whose entry must survive the
    // removal of the old one.
    if (it != m_ComputeBuffers.end() && it->second == buffer)
        m_ComputeBuffers.erase(it);
    for (int i = 0; i < kRandomWriteTargetCount; ++i)
        if (id.IsValid() && m_RandomWriteBuffers[i] == id)
            m_RandomWriteBuffers[i] = ComputeBufferID();
    // A slot left pointing here would make SaveCounter read a destroyed buffer the next time
    // another counter wants the slot. The counter's value is not saved, since its storage goes
    // too.
    for (BufferGLES*& slot : m_CounterSlots)
        if (slot == buffer)
            slot = nullptr;
}

BufferGLES* ComputeGLES::FindComputeBuffer(ComputeBufferID id) const
{
    if (!id.IsValid())
        return nullptr;
    auto it = m_ComputeBuffers.find(id.m_ID);
    return it != m_ComputeBuffers.end() ? it->second : nullptr;
}

void ComputeGLES::ClearAtomicCounterStaging()
{
    m_CounterStaging = nullptr;
    for (BufferGLES*& slot : m_CounterSlots)
        slot = nullptr;
}

DataBufferGLES& ComputeGLES::CounterStaging()
{
    // Acquired on the first counter binding and then kept, so a device that never uses counters
    // does not pay for it. The size is fixed: a counter's place in it is the offset its shader
    // declares.
    if (m_CounterStaging == nullptr)
        m_CounterStaging = GetBufferManagerGLES().AcquireBuffer(kCounterStagingSize, DataBufferGLES::kComputeCounterBuffer, true);
    return *m_CounterStaging;
}

// Binds a compute buffer for the next dispatch or draw and asks for the barriers its last write
// calls for. An unknown id, or a buffer without compute data, is ignored and leaves the binding
// point as it was.
void ComputeGLES::SetComputeBuffer(ComputeBufferID id, int bindPoint, ComputeBufferCounter counter, bool recordRender, bool recordWrite)
{
    BufferGLES* buffer = FindComputeBuffer(id);
    ComputeDataGLES* data = buffer != nullptr ? buffer->GetComputeData() : nullptr;
    if (data == nullptr)
        return;
    DataBufferGLES* storage = buffer->GetDataBuffer();

    if (bindPoint != kNoBindPoint)
    {
        // The top two bits of the bind point choose the kind of binding. 3 is shader storage
        // binding 3; 0x80000002 is negative and means a sampled buffer texture on unit 2;
        // 0x40000001 means an image on unit 1. The last two need buffer textures, and without them
        // nothing is bound.
        if ((static_cast<uint32_t>(bindPoint) & 0xC0000000u) == 0)
            gGL->BindShaderStorageBuffer(bindPoint, storage->GetBuffer());
        else if (GetGraphicsCapsGLES().hasTextureBuffer)
        {
            const TextureID texture = BufferTexture(*buffer, *data);
            if (bindPoint < 0)
            {
                AddPendingBarrier(data->writeTime, gles::kBarrierTextureFetch);
                if (const GLESTexture* record = gles::QueryTexture(texture))
                    gles::SetTexture(*g_DeviceStateGLES, record->texture, GL_TEXTURE_BUFFER, bindPoint & 0xFFFF, kNoInlineSampler);
            }
            else
                SetImageTexture(texture, bindPoint & 0x3FFFFFFF);
        }
    }

    if (recordRender)
        storage->RecordRender();

    // The previous write time must be compared before the new one replaces it below. The other way
    // round, every random-write binding would ask for a barrier on account of a write that has not
    // happened yet.
    AddPendingBarrier(data->writeTime, gles::kBarrierShaderStorage);
    // An indirect arguments buffer can also be read as a command source, so its write needs the
    // command barrier as well. The bit stays pending until a command with that bit in its mask
    // comes.
    if ((static_cast<uint32_t>(buffer->desc.target) & BufferGLES::kIndirectArgumentsTarget) != 0)
        AddPendingBarrier(data->writeTime, gles::kBarrierCommand);

    if (recordWrite)
    {
        data->writeTime = WriteTime();
        storage->RecordUpdate();
    }

    if (counter.IsValid())
        BindCounter(*buffer, *data, counter);
}

// A single-channel float view of the buffer, one texel for each 4 bytes: 64 bytes give a width of
// 16. It is made once and stays tied to the GL name the buffer had then, so the storage under a
// compute buffer must keep its name.
TextureID ComputeGLES::BufferTexture(BufferGLES& buffer, ComputeDataGLES& data)
{
    if (data.bufferTexture.IsValid())
        return data.bufferTexture;
    data.bufferTexture = m_Device.CreateTextureID();
    GLESTexture* record = gles::EnsureTexture(*gGL, data.bufferTexture, GL_TEXTURE_BUFFER);
    gGL->CreateBufferTexture(record->texture, kFormatR32_SFloat, buffer.GetGLName());
    record->format = kFormatR32_SFloat;
    record->internalFormat = gGL->translate.GetFormatDesc(kFormatR32_SFloat).internalFormat;
    record->width = static_cast<int>(buffer.desc.size / 4);
    return data.bufferTexture;
}

void ComputeGLES::SetImageTexture(TextureID id, int unit)
{
    GLESTexture* record = gles::QueryTexture(id);
    if (record == nullptr)
        return;
    ApiGLES& api = *gGL;
    GLuint name = record->texture;
    GLenum format = record->internalFormat;
    if (format == GL_SRGB8 || format == GL_SRGB8_ALPHA8)
    {
        // Images have no sRGB formats: a linear view of the same texels.
        const GLenum linear = format == GL_SRGB8 ? GL_RGB8 : GL_RGBA8;
        // Without texture views there is no linear format to bind the texels with, so the image
        // unit is left unchanged.
        if (!GetGraphicsCapsGLES().hasTextureView || api.glTextureView == nullptr)
            return;
        // The view shares the texture's storage and is kept in the record, so later bindings reuse
        // it. It spans every mip and layer, with at least one of each, since a view cannot be
        // empty.
        if (record->imageView == 0)
        {
            record->imageView = api.GenTexture();
            api.glTextureView(record->imageView, record->target, record->texture, linear, 0,
                static_cast<GLuint>(std::max(record->mipCount, 1)), 0, static_cast<GLuint>(LayerCount(*record)));
        }
        name = record->imageView;
        format = linear;
    }
    // Images are bound for reading and writing, so each binding counts as a write. The barrier
    // request looks at the earlier write and has to come before the new stamp.
    AddPendingBarrier(record->writeTime, gles::kBarrierShaderImageAccess);
    record->writeTime = WriteTime();
    api.glBindImageTexture(static_cast<GLuint>(unit), name, 0, IsLayered(record->target) ? GL_TRUE : GL_FALSE, 0, GL_READ_WRITE,
        format);
}

// Moves a counter from its staging slot back to its owner's own storage, so that another buffer
// can take the slot. The slot must have a holder and the staging buffer must exist; BindCounter
// checks the first and ensures the second.
void ComputeGLES::SaveCounter(int slot)
{
    BufferGLES* holder = m_CounterSlots[slot];
    m_CounterSlots[slot] = nullptr;
    ComputeDataGLES* data = holder->GetComputeData();
    DataBufferGLES* storage = CounterStorage(*holder);
    MemoryBarrierImmediate(data->stagingTime, gles::kBarrierAtomicCounter);
    if (storage != nullptr)
        storage->CopySubData(*m_CounterStaging, static_cast<uint64_t>(slot) * 4, 0, 4);
    // With no slot recorded, the owner's next binding loads the counter from its own storage,
    // which now has the current value.
    data->counterSlot = -1;
}

// Makes a buffer's counter appear at the offset the shader declares for it. The current value is
// either in a staging slot, when counterSlot is 0 or more, or in the buffer's own counter storage,
// and it is copied from there if it is not in the wanted slot yet.
void ComputeGLES::BindCounter(BufferGLES& buffer, ComputeDataGLES& data, ComputeBufferCounter counter)
{
    data.counter = counter;
    DataBufferGLES& staging = CounterStaging();
    // An offset outside the staging buffer has no slot to stand in.
    if (counter.offset < 0 || counter.offset >= kCounterStagingSize)
        return;
    const int slot = counter.offset / 4;

    // The slot's earlier holder must be written back before the copy below overwrites its four
    // bytes, or its count would be lost.
    if (m_CounterSlots[slot] != nullptr && m_CounterSlots[slot] != &buffer)
        SaveCounter(slot);

    // The value is already in place, so only the shader's coming access needs ordering and a
    // pending barrier is enough. In the other branch the copy runs at once, and the barrier must
    // be issued before it.
    if (m_CounterSlots[slot] == &buffer)
        AddPendingBarrier(data.stagingTime, gles::kBarrierAtomicCounter);
    else
    {
        MemoryBarrierImmediate(data.stagingTime, gles::kBarrierAtomicCounter);
        // A buffer held in slot 1 and now bound at offset 12 goes to slot 3: bytes 4 to 7 of the
        // staging buffer are copied to bytes 12 to 15. The two ranges never overlap, because a
        // different slot is a different four bytes.
        if (data.counterSlot >= 0)
            staging.CopySubData(staging, static_cast<uint64_t>(data.counterSlot) * 4, static_cast<uint64_t>(slot) * 4, 4);
        else if (DataBufferGLES* storage = CounterStorage(buffer))
            staging.CopySubData(*storage, 0, static_cast<uint64_t>(slot) * 4, 4);
    }

    // The dispatch or draw this binding is for may change the counter: it
    // counts as a shader write, newer than any barrier issued before it.
    data.stagingTime = WriteTime();
    // The old slot is freed only after its value has been copied, and only while it still belongs
    // to this buffer. A buffer so holds one slot at a time, which keeps counterSlot and
    // m_CounterSlots in agreement.
    if (data.counterSlot >= 0 && data.counterSlot != slot && m_CounterSlots[data.counterSlot] == &buffer)
        m_CounterSlots[data.counterSlot] = nullptr;
    data.counterSlot = slot;
    m_CounterSlots[slot] = &buffer;
    gGL->BindAtomicCounterBuffer(counter.bindIndex, staging.GetBuffer());
}

void ComputeGLES::SetComputeBufferData(BufferGLES* buffer, const void* data, size_t size, size_t offset)
{
    ComputeDataGLES* compute = buffer != nullptr ? buffer->GetComputeData() : nullptr;
    if (compute == nullptr || buffer->GetDataBuffer() == nullptr || data == nullptr)
        return;
    // Zero stands for the buffer's described size, which fits the buffer only from offset 0.
    if (size == 0)
        size = buffer->desc.size;
    // Shader writes still under way must land before the upload. Otherwise they could arrive later
    // and overwrite the new data.
    MemoryBarrierImmediate(compute->writeTime, gles::kBarrierBufferUpdate);
    DataBufferGLES* storage = buffer->GetDataBuffer();
    // Storage only: exchanging a compute buffer that may be in flight would
    // lose what shaders wrote into it and every binding of its name.
    storage->EnsureStorage(storage->GetSize());
    storage->Upload(offset, size, data);
    // The clock is ahead of every barrier issued so far, so the upload counts as newer than all of
    // them, and later bindings of this buffer ask for their barriers.
    compute->writeTime = m_BarrierTime;
    AddPendingBarrier(compute->writeTime, gles::kBarrierBufferUpdate);
}

void ComputeGLES::GetComputeBufferData(BufferGLES* buffer, void* destination, size_t size, size_t offset)
{
    ComputeDataGLES* compute = buffer != nullptr ? buffer->GetComputeData() : nullptr;
    if (compute == nullptr || buffer->GetDataBuffer() == nullptr || destination == nullptr)
        return;
    if (size == 0)
        size = buffer->desc.size;
    // The barrier makes earlier shader writes visible to the mapping; without it the copy could
    // read old contents. If mapping fails, the destination is left untouched.
    MemoryBarrierImmediate(compute->writeTime, gles::kBarrierBufferUpdate);
    DataBufferGLES* storage = buffer->GetDataBuffer();
    const void* mapped = storage->Map(offset, size, GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return;
    // The mapped pointer is valid only until Unmap, so the bytes are copied out first.
    std::memcpy(destination, mapped, size);
    storage->Unmap();
}

void ComputeGLES::SetComputeBufferCounterValue(BufferGLES* buffer, uint32_t value)
{
    ComputeDataGLES* compute = buffer != nullptr ? buffer->GetComputeData() : nullptr;
    DataBufferGLES* storage = buffer != nullptr ? CounterStorage(*buffer) : nullptr;
    if (compute == nullptr || storage == nullptr)
        return;
    // The value goes to both places a counter can live. A bound buffer's shaders read the staging
    // slot, and SaveCounter later copies that slot over the buffer's own storage, so updating the
    // storage alone would have no lasting effect.
    storage->Upload(0, 4, &value);
    if (compute->counterSlot >= 0 && m_CounterStaging != nullptr)
        m_CounterStaging->Upload(static_cast<uint64_t>(compute->counterSlot) * 4, 4, &value);
}

void ComputeGLES::CopyComputeBufferCount(BufferGLES* source, BufferGLES* destination, uint32_t offset)
{
    ComputeDataGLES* from = source != nullptr ? source->GetComputeData() : nullptr;
    ComputeDataGLES* to = destination != nullptr ? destination->GetComputeData() : nullptr;
    DataBufferGLES* counter = source != nullptr ? CounterStorage(*source) : nullptr;
    if (from == nullptr || to == nullptr || counter == nullptr || m_CounterStaging == nullptr)
        return;
    MemoryBarrierImmediate(from->writeTime, gles::kBarrierBufferUpdate);
    // The count may have been changed through the buffer's writes or through its staging slot; the
    // later of the two times decides whether a barrier is needed. These barriers are immediate
    // because the copy follows at once.
    MemoryBarrierImmediate(std::max(from->writeTime, from->stagingTime), gles::kBarrierAtomicCounter);
    MemoryBarrierImmediate(to->writeTime, gles::kBarrierBufferUpdate);
    // While the source holds a slot, its own counter storage may be out of date and the staging
    // slot has the current count. The destination offset is in bytes.
    if (from->counterSlot >= 0)
        destination->GetDataBuffer()->CopySubData(*m_CounterStaging, static_cast<uint64_t>(from->counterSlot) * 4, offset, 4);
    else
        destination->GetDataBuffer()->CopySubData(*counter, 0, offset, 4);
}

// --- Compute programs

GLuint ComputeGLES::GetProgramName(ComputeProgramHandle handle)
{
    // The handle's object points to a heap cell holding the GL name, made by CreateComputeProgram.
    // An invalid handle gives 0, which is GL's name for no program.
    return handle.IsValid() ? *static_cast<GLuint*>(handle.object) : 0;
}

ComputeProgramHandle ComputeGLES::CreateComputeProgram(const unsigned char* source, unsigned long length)
{
    if (!HasComputeSupport() || source == nullptr)
        return ComputeProgramHandle();
    ApiGLES& api = *gGL;
    // The source need not end in a zero.
    const core::string text(reinterpret_cast<const char*>(source), static_cast<size_t>(length));
    GLuint shader = api.CreateShader(gl::kComputeShaderStage, text.c_str());
    if (!api.CheckShader(shader, true, 0))
        return ComputeProgramHandle();
    GLuint program = api.CreateComputeProgram(shader);
    // Attached, the shader lives on until the program is deleted.
    api.DeleteShader(shader);
    if (!api.CheckProgram(program))
    {
        ErrorString("ERROR: Unable to link compute shader!");
        return ComputeProgramHandle();
    }
    // The cell belongs to the handle and is freed by DestroyComputeProgram. The handle thus
    // carries a real pointer, unlike the constant buffer handles below, which carry an id.
    GLuint* cell = VORLA_NEW(GLuint, kMemGfxDevice)(program);
    return ComputeProgramHandle(cell);
}

// Only the caller's handle is reset. Any copy of it still points to the freed cell and must not be
// used afterwards.
void ComputeGLES::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    if (!handle.IsValid())
        return;
    GLuint* cell = static_cast<GLuint*>(handle.object);
    gGL->DeleteProgram(*cell);
    VORLA_DELETE(cell, kMemGfxDevice);
    handle.Reset();
}

// Reads the linked program's parameters into the kernel. Without keepExisting the kernel's lists
// are rebuilt from the program; with it the caller's entries stay and only take over the program's
// binding numbers. The kernel's constant buffer list is rebuilt either way, while constantBuffers
// and valueParams are added to, so they can gather the results of several calls.
void ComputeGLES::ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernel& kernel,
                                                 dynamic_array<ComputeShaderCB>& constantBuffers,
                                                 dynamic_array<ComputeShaderParam>& valueParams, bool keepExisting)
{
    if (!handle.IsValid())
        return;
    const GLuint program = GetProgramName(handle);
    if (!keepExisting)
    {
        kernel.textures.clear();
        kernel.builtinSamplers.clear();
        kernel.buffers.clear();
        kernel.images.clear();
    }
    kernel.cbs.clear();

    gles::UseGLSLProgram(*g_DeviceStateGLES, program, false, 0, 0);
    GpuProgramParameters params;
    gles::FillParamsBaseGLES(program, params, nullptr, nullptr, false);
    GLint groupSize[3] = { 0, 0, 0 };
    gGL->glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, groupSize);
    for (int i = 0; i < 3; ++i)
        kernel.threadGroupSize[i] = static_cast<uint32_t>(groupSize[i]);

    auto toParam = [](const GpuProgramParameters::ValueParameter& value) {
        ComputeShaderParam param;
        param.name = value.nameID;
        param.type = value.type;
        // For a loose uniform this index is what SetComputeUniform later passes to GL as the
        // uniform's location.
        param.offset = value.index;
        param.arraySize = value.ElementCount();
        param.rowCount = value.rowCount;
        param.colCount = value.colCount;
        return param;
    };
    for (const GpuProgramParameters::ValueParameter& value : params.m_ValueParams)
        valueParams.push_back(toParam(value));

    for (const GpuProgramParameters::ConstantBuffer& block : params.m_ConstantBuffers)
    {
        ComputeShaderCB* entry = nullptr;
        // Blocks are matched by name, so kernels that share a constant buffer share one entry. An
        // entry the caller supplied without members gets them from this program.
        for (ComputeShaderCB& candidate : constantBuffers)
            if (candidate.name == static_cast<int32_t>(block.nameID))
                entry = &candidate;
        if (entry == nullptr)
        {
            constantBuffers.push_back(ComputeShaderCB());
            entry = &constantBuffers.back();
            entry->name = static_cast<int32_t>(block.nameID);
            entry->byteSize = block.size;
        }
        if (entry->params.empty())
            for (const GpuProgramParameters::ValueParameter& member : block.valueParams)
                entry->params.push_back(toParam(member));
        kernel.cbs.push_back(ComputeShaderKernel::Binding{ static_cast<int32_t>(block.nameID), block.bindIndex });
    }

    if (!keepExisting)
    {
        for (const GpuProgramParameters::TextureParameter& texture : params.m_TextureParams)
        {
            kernel.textures.push_back(ComputeShaderKernel::Binding{ texture.nameID, texture.textureUnit });
            // The sampler list runs parallel to the textures, one entry for each at the same
            // index, with -1 for none.
            kernel.builtinSamplers.push_back(ComputeShaderKernel::BuiltinSampler{ -1, -1 });
        }
        // A second bind index of -1 means the buffer has no counter, and then its counter offset
        // is -1 too.
        for (const GpuProgramParameters::BufferParameter& buffer : params.m_BufferParams)
            kernel.buffers.push_back(ComputeShaderKernel::BufferBinding{ buffer.nameID, buffer.bindIndex, buffer.bindIndex2,
                buffer.bindIndex2 == -1 ? -1 : buffer.bindIndex3 });
        for (const GpuProgramParameters::UAVParameter& image : params.m_UAVParams)
            kernel.images.push_back(ComputeShaderKernel::Binding{ image.nameID, image.index });
        return;
    }

    // Keep the caller's entries, with the bindings this program gives them.
    for (size_t i = 0; i < kernel.textures.size();)
    {
        const GpuProgramParameters::TextureParameter* found = nullptr;
        for (const GpuProgramParameters::TextureParameter& texture : params.m_TextureParams)
            if (texture.nameID == kernel.textures[i].name)
                found = &texture;
        if (found == nullptr)
        {
            // A texture the program does not use is dropped together with its sampler entry, to
            // keep both lists in step. The next entry moves to position i, so i is not advanced.
            // Buffers and images without a match are kept as they are.
            kernel.textures.erase(kernel.textures.begin() + i);
            if (i < kernel.builtinSamplers.size())
                kernel.builtinSamplers.erase(kernel.builtinSamplers.begin() + i);
            continue;
        }
        const int32_t unit = found->textureUnit & 0xFFFF;
        // Only the low 16 bits are the texture unit, and the upper half keeps what the caller
        // stored: 0x00020005 with unit 3 becomes 0x00020003. UpdateComputeResources masks the unit
        // out the same way.
        kernel.textures[i].bindPoint = static_cast<int32_t>((static_cast<uint32_t>(kernel.textures[i].bindPoint) & 0xFFFF0000u) |
                                                            static_cast<uint32_t>(unit));
        if (i < kernel.builtinSamplers.size())
            kernel.builtinSamplers[i].bindPoint = unit;
        ++i;
    }
    for (ComputeShaderKernel::BufferBinding& entry : kernel.buffers)
        for (const GpuProgramParameters::BufferParameter& buffer : params.m_BufferParams)
            if (buffer.nameID == entry.name)
            {
                entry.bindPoint = buffer.bindIndex;
                entry.counterBindIndex = buffer.bindIndex2;
                entry.counterOffset = buffer.bindIndex2 == -1 ? -1 : buffer.bindIndex3;
            }
    for (ComputeShaderKernel::Binding& entry : kernel.images)
        for (const GpuProgramParameters::UAVParameter& image : params.m_UAVParams)
            if (image.nameID == entry.name)
                entry.bindPoint = image.index;
}

void ComputeGLES::SetComputeUniform(ComputeProgramHandle handle, const ComputeShaderParam& param, unsigned long byteCount,
                                    const void* data)
{
    if (!handle.IsValid() || data == nullptr)
        return;
    const int arraySize = std::max(param.arraySize, 1);
    // Sizes are counted in 4-byte elements. An array of two 3-component vectors expects 2 * 1 * 3
    // = 6, or 24 bytes. With 28 bytes there is a warning and the seventh element is ignored,
    // because arraySize limits what GL reads; with 20 bytes the call is refused, since GL would
    // read past the data.
    const int expected = arraySize * param.rowCount * param.colCount;
    const int given = static_cast<int>(byteCount / 4);
    if (given > expected)
        WarningString(Format("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess data is being discarded.",
            given, expected).c_str());
    else if (given < expected)
    {
        ErrorString(Format("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set uniform.",
            given, expected).c_str());
        return;
    }

    ApiGLES& api = *gGL;
    const GLuint program = GetProgramName(handle);
    const GLint location = param.offset;
    const int rows = param.rowCount;
    const int columns = param.colCount;
    // Half values arrive as 32-bit floats too. The glProgramUniform calls name their program, so
    // the program need not be the current one.
    if (param.type == kShaderParamFloat || param.type == kShaderParamHalf)
    {
        const GLfloat* values = static_cast<const GLfloat*>(data);
        if (rows == 1)
        {
            switch (columns)
            {
                case 1: api.glProgramUniform1fv(program, location, arraySize, values); break;
                case 2: api.glProgramUniform2fv(program, location, arraySize, values); break;
                case 3: api.glProgramUniform3fv(program, location, arraySize, values); break;
                case 4: api.glProgramUniform4fv(program, location, arraySize, values); break;
                default: break;
            }
            return;
        }
        // GL names a matrix by columns then rows: a 3-row, 2-column matrix is a mat2x3.
        typedef void (*MatrixSetter)(GLuint, GLint, GLsizei, GLboolean, const GLfloat*);
        MatrixSetter setter = nullptr;
        if (columns == 2 && rows == 2) setter = api.glProgramUniformMatrix2fv;
        else if (columns == 2 && rows == 3) setter = api.glProgramUniformMatrix2x3fv;
        else if (columns == 2 && rows == 4) setter = api.glProgramUniformMatrix2x4fv;
        else if (columns == 3 && rows == 2) setter = api.glProgramUniformMatrix3x2fv;
        else if (columns == 3 && rows == 3) setter = api.glProgramUniformMatrix3fv;
        else if (columns == 3 && rows == 4) setter = api.glProgramUniformMatrix3x4fv;
        else if (columns == 4 && rows == 2) setter = api.glProgramUniformMatrix4x2fv;
        else if (columns == 4 && rows == 3) setter = api.glProgramUniformMatrix4x3fv;
        else if (columns == 4 && rows == 4) setter = api.glProgramUniformMatrix4fv;
        if (setter != nullptr)
            setter(program, location, arraySize, GL_FALSE, values);
        return;
    }
    // GL has no setters for integer matrices, so only vectors and scalars go on. Whatever is not
    // float, half or unsigned is set as signed integers.
    if (rows != 1)
        return;
    if (param.type == kShaderParamUInt)
    {
        const GLuint* values = static_cast<const GLuint*>(data);
        switch (columns)
        {
            case 1: api.glProgramUniform1uiv(program, location, arraySize, values); break;
            case 2: api.glProgramUniform2uiv(program, location, arraySize, values); break;
            case 3: api.glProgramUniform3uiv(program, location, arraySize, values); break;
            case 4: api.glProgramUniform4uiv(program, location, arraySize, values); break;
            default: break;
        }
        return;
    }
    const GLint* values = static_cast<const GLint*>(data);
    switch (columns)
    {
        case 1: api.glProgramUniform1iv(program, location, arraySize, values); break;
        case 2: api.glProgramUniform2iv(program, location, arraySize, values); break;
        case 3: api.glProgramUniform3iv(program, location, arraySize, values); break;
        case 4: api.glProgramUniform4iv(program, location, arraySize, values); break;
        default: break;
    }
}

void ComputeGLES::DispatchComputeProgram(ComputeProgramHandle handle, unsigned int x, unsigned int y, unsigned int z)
{
    if (!handle.IsValid())
        return;
    gles::UseGLSLProgram(*g_DeviceStateGLES, GetProgramName(handle), false, 0, 0);
    // The mask has to be chosen before DoMemoryBarriers, which filters the pending bits by it and
    // then puts the draw mask back. The barriers in turn must come before the dispatch that reads
    // the earlier writes.
    SetRelevantBarrierMask(gles::kBarrierMaskDispatch);
    DoMemoryBarriers();
    gGL->Dispatch(x, y, z);
}

// Null for an unknown id or a buffer without storage, and then the barrier mask is not touched. On
// success the caller must go on to DoMemoryBarriers, with a mask that contains the command bit, or
// the request made here stays pending.
BufferGLES* ComputeGLES::PrepareIndirectArguments(ComputeBufferID id, uint32_t relevantMask)
{
    BufferGLES* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || buffer->GetDataBuffer() == nullptr)
        return nullptr;
    // The counts are read as commands: arguments a shader wrote need the
    // command barrier first.
    if (ComputeDataGLES* data = buffer->GetComputeData())
        AddPendingBarrier(data->writeTime, gles::kBarrierCommand);
    SetRelevantBarrierMask(relevantMask);
    return buffer;
}

// The group counts come from the arguments buffer, at a byte offset. The command bit is added to
// the dispatch mask because the counts may have been written by an earlier shader.
void ComputeGLES::DispatchComputeProgram(ComputeProgramHandle handle, ComputeBufferID arguments, unsigned int offset)
{
    if (!handle.IsValid())
        return;
    BufferGLES* buffer =
        PrepareIndirectArguments(arguments, gles::kBarrierMaskDispatch | gles::BarrierBit(gles::kBarrierCommand));
    if (buffer == nullptr)
        return;
    gles::UseGLSLProgram(*g_DeviceStateGLES, GetProgramName(handle), false, 0, 0);
    DoMemoryBarriers();
    buffer->GetDataBuffer()->RecordRender();
    gGL->DispatchIndirect(buffer->GetGLName(), static_cast<GLintptr>(offset));
}

// --- Compute constant buffers

ConstantBufferHandle ComputeGLES::AddComputeConstantBuffer(ComputeBufferID id, unsigned int size)
{
    if (!HasComputeSupport() || !id.IsValid())
        return ConstantBufferHandle();
    m_ComputeConstantBuffers[id.m_ID] = GetBufferManagerGLES().AcquireBuffer(size, DataBufferGLES::kConstantBuffer);
    // The handle holds the id itself cast to a pointer: id 7 becomes the address 7. It must never
    // be dereferenced, and the lookups cast it back to find the buffer in the map.
    return ConstantBufferHandle(reinterpret_cast<void*>(static_cast<uintptr_t>(id.m_ID)));
}

DataBufferGLES* ComputeGLES::FindComputeConstantBuffer(ConstantBufferHandle handle) const
{
    if (!handle.IsValid())
        return nullptr;
    auto it = m_ComputeConstantBuffers.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle.object)));
    return it != m_ComputeConstantBuffers.end() ? it->second : nullptr;
}

void ComputeGLES::DestroyComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles)
{
    for (unsigned int i = 0; i < count; ++i)
    {
        if (!handles[i].IsValid())
            continue;
        auto it = m_ComputeConstantBuffers.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handles[i].object)));
        if (it != m_ComputeConstantBuffers.end())
        {
            it->second->Release();
            m_ComputeConstantBuffers.erase(it);
        }
        // The handle is reset even when the map has no entry for it, so a second call with the
        // same array does nothing.
        handles[i].Reset();
    }
}

void ComputeGLES::UpdateComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles, unsigned int dirtyMask,
                                               unsigned long dataSize, const unsigned char* data, const unsigned int* sizes,
                                               const unsigned int* offsets, const int* bindPoints)
{
    for (unsigned int i = 0; i < count; ++i)
    {
        if (bindPoints[i] < 0 || !handles[i].IsValid())
            continue;
        auto it = m_ComputeConstantBuffers.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handles[i].object)));
        if (it == m_ComputeConstantBuffers.end())
            continue;
        // A reference into the map, so that a replacement buffer taken below becomes the one later
        // calls find.
        DataBufferGLES*& buffer = it->second;
        // Reading past the caller's data would upload whatever follows it.
        const bool inData = data != nullptr && static_cast<unsigned long>(offsets[i]) + sizes[i] <= dataSize;
        // The mask has 32 bits and a shift by 32 or more is undefined, so the index is tested
        // first. For the range, with 256 bytes of data, offset 192 and size 64 end at 256 and are
        // uploaded, while size 80 ends at 272 and is not.
        if (i < 32 && (dirtyMask & (1u << i)) != 0 && inData)
        {
            // Writing to storage the GPU may still be reading would make the upload wait. The
            // buffer is released and one of the same size takes its place; its GL name can differ,
            // so the binding below comes after this.
            if (BufferUpdateCausesStallGLES(buffer))
            {
                const uint64_t size = buffer->GetSize();
                buffer->Release();
                buffer = GetBufferManagerGLES().AcquireBuffer(size, DataBufferGLES::kConstantBuffer);
            }
            buffer->Upload(0, sizes[i], data + offsets[i]);
        }
        // Bound even when nothing was uploaded, since another program may have used the same
        // binding point in the meantime.
        gGL->BindUniformBuffer(bindPoints[i], buffer->GetBuffer());
    }
}

// Binds everything a kernel uses and collects the barriers for it, so it has to run before
// DispatchComputeProgram. Random-write targets come last: their new write times must not be seen
// by the read bindings of the same dispatch, which wait for earlier writes only.
void ComputeGLES::UpdateComputeResources(unsigned int textureCount, const TextureID* textures, const TextureDimension* dimensions,
                                         const int* textureBinds, const unsigned int* samplers, unsigned int bufferCount,
                                         const ComputeBufferID* buffers, const int* bufferBinds,
                                         const ComputeBufferCounter* bufferCounters, unsigned int randomWriteCount,
                                         const ComputeBufferID* randomWrites, const int* randomWriteBinds,
                                         const ComputeBufferCounter* randomWriteCounters)
{
    for (unsigned int i = 0; i < textureCount; ++i)
    {
        const GLESTexture* record = textures[i].IsValid() ? gles::QueryTexture(textures[i]) : nullptr;
        if (record == nullptr)
            continue;
        AddPendingBarrier(record->writeTime, gles::kBarrierTextureFetch);
        // The bind value has the texture unit in its low 16 bits, and the sampler value has the
        // sampler in its upper 16: 0x00030000 passes sampler 3.
        gles::SetTexture(*g_DeviceStateGLES, record->texture, gGL->GetTextureTarget(dimensions[i], record->texture),
            textureBinds[i] & 0xFFFF, samplers[i] >> 16);
    }
    for (unsigned int i = 0; i < bufferCount; ++i)
        SetComputeBuffer(buffers[i], bufferBinds[i], bufferCounters[i], true, false);
    for (unsigned int i = 0; i < randomWriteCount; ++i)
    {
        // A negative bind value names a texture image by its texture id.
        if (randomWriteBinds[i] < 0)
            SetImageTexture(TextureID(randomWrites[i].m_ID), randomWriteBinds[i] & 0x7FFFFFFF);
        else
            SetComputeBuffer(randomWrites[i], randomWriteBinds[i], randomWriteCounters[i], false, true);
    }
}
