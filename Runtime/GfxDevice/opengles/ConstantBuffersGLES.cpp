/*
 * Keeps uniform blocks as CPU copies and mirrors each into a pooled GL uniform buffer. UpdateCB
 * creates or refills a block and returns its index, which BindCB, SwapBind and SetCBConstant then
 * take. Writes only touch the CPU copy and set its dirty flag; UpdateBuffers later uploads what is
 * dirty and binds the blocks that have a binding point. Entries are appended and removed only by
 * Clear, so indices and the eye pointers between blocks hold until then.
 */
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

#include <cstring>

namespace
{
CbKey MakeKey(uint32_t nameID, uint32_t size)
{
    // The cast comes before the shift because shifting a 32-bit value by 32 is undefined. Size 64
    // with name id 5 gives 0x0000004000000005.
    return (static_cast<uint64_t>(size) << 32) | nameID;
}
} // namespace

ConstantBuffersGLES::ConstantBuffersGLES()
    : m_Buffers(kMemGfxDevice)
{
}

ConstantBuffersGLES::~ConstantBuffersGLES()
{
    Clear();
}

ConstantBuffersGLES::ConstBuffer* ConstantBuffersGLES::Find(CbKey key) const
{
    for (ConstBuffer* buffer : m_Buffers)
        if (buffer->key == key)
            return buffer;
    return nullptr;
}

int ConstantBuffersGLES::FindCB(CbKey key) const
{
    for (size_t i = 0; i < m_Buffers.size(); ++i)
        if (m_Buffers[i]->key == key)
            return static_cast<int>(i);
    return -1;
}

int ConstantBuffersGLES::UpdateCB(CbKey key, const void* data, uint32_t)
{
    const int index = FindCB(key);
    if (index >= 0)
    {
        ConstBuffer& buffer = *m_Buffers[index];
        // The copy length comes from the key, not the third argument, so data must hold that many
        // bytes. Null keeps the old contents but still forces an upload.
        if (data != nullptr)
            std::memcpy(buffer.data.data(), data, buffer.data.size());
        buffer.dirty = true;
        return index;
    }
    const uint32_t size = static_cast<uint32_t>(key >> 32);
    ConstBuffer* buffer = VORLA_NEW(ConstBuffer, kMemGfxDevice)();
    buffer->key = key;
    buffer->data = dynamic_array<uint8_t>(size, uint8_t(0), kMemGfxDevice);
    if (data != nullptr && size > 0)
        std::memcpy(buffer->data.data(), data, size);
    buffer->buffer = GetBufferManagerGLES().AcquireBuffer(size, DataBufferGLES::kConstantBuffer);
    buffer->binding = -1;
    buffer->dirty = true;
    buffer->leftEye = buffer->rightEye = nullptr;
    m_Buffers.push_back(buffer);
    return static_cast<int>(m_Buffers.size()) - 1;
}

void ConstantBuffersGLES::BindCB(int index, int binding)
{
    if (index >= 0 && binding >= 0 && index < GetCount())
        m_Buffers[index]->binding = static_cast<int16_t>(binding);
}

void ConstantBuffersGLES::SwapBind(int from, int to)
{
    if (from < 0 || to < 0 || from >= GetCount() || to >= GetCount())
        return;
    m_Buffers[to]->binding = m_Buffers[from]->binding;
    m_Buffers[from]->binding = -1;
}

void ConstantBuffersGLES::ResetBinds()
{
    for (ConstBuffer* buffer : m_Buffers)
        buffer->binding = -1;
}

void ConstantBuffersGLES::SetCBConstant(int index, uint32_t offset, const void* data, uint32_t size)
{
    if (index < 0 || index >= GetCount())
        return;
    ConstBuffer& buffer = *m_Buffers[index];
    // Summed in 64 bits: offset 0xFFFFFFF0 plus size 32 would wrap to 16 in 32 bits and pass the
    // check.
    if (static_cast<uint64_t>(offset) + size > buffer.data.size())
        return;
    uint8_t* target = buffer.data.data() + offset;
    bool same;
    if (size == 4)
    {
        uint32_t current, value;
        std::memcpy(&current, target, 4);
        std::memcpy(&value, data, 4);
        same = current == value;
    }
    else
        same = std::memcmp(target, data, size) == 0;
    if (same)
        return;
    std::memcpy(target, data, size);
    buffer.dirty = true;
}

void ConstantBuffersGLES::SetStereoCBs(uint32_t leftID, uint32_t rightID, uint32_t combinedID, uint32_t size)
{
    // One size builds all three keys, so an eye block is found only if it was created with the
    // combined block's size. A missing eye is stored as null, and UpdateBuffers then falls back to
    // the combined block.
    ConstBuffer* left = Find(MakeKey(leftID, size));
    ConstBuffer* right = Find(MakeKey(rightID, size));
    ConstBuffer* combined = Find(MakeKey(combinedID, size));
    if (combined == nullptr)
        return;
    combined->leftEye = left;
    combined->rightEye = right;
}

void ConstantBuffersGLES::Upload(ConstBuffer& buffer)
{
    BufferManagerGLES& manager = GetBufferManagerGLES();
    // A buffer the GPU may still read is exchanged, never written into.
    if (BufferUpdateCausesStallGLES(buffer.buffer))
    {
        manager.ReleaseBuffer(buffer.buffer);
        // The replacement starts with unrelated contents, which is fine because the whole block is
        // uploaded next, not just the changed part.
        buffer.buffer = manager.AcquireBuffer(buffer.data.size(), DataBufferGLES::kConstantBuffer);
    }
    buffer.buffer->Upload(0, buffer.data.size(), buffer.data.data());
    buffer.dirty = false;
}

void ConstantBuffersGLES::UpdateBuffers(int eye, bool skipSameEyeBuffers)
{
    for (ConstBuffer* entry : m_Buffers)
    {
        ConstBuffer* source = entry;
        if (eye != kEyeMono)
        {
            // Blocks without eye buffers have null on both sides, so they compare equal and are
            // skipped here too.
            if (skipSameEyeBuffers && entry->leftEye == entry->rightEye)
                continue;
            ConstBuffer* eyeBuffer = eye == kEyeLeft ? entry->leftEye : entry->rightEye;
            if (eyeBuffer != nullptr)
                source = eyeBuffer;
        }
        // Upload clears the flag, so an eye block that is reached through its combined entry and
        // again as its own entry is sent once.
        if (source->dirty)
            Upload(*source);
        // The binding point is the entry's, while the GL buffer may be the eye's.
        if (entry->binding >= 0)
            gGL->BindUniformBuffer(entry->binding, source->buffer->GetBuffer());
    }
}

void ConstantBuffersGLES::RecordRender()
{
    for (ConstBuffer* buffer : m_Buffers)
        if (buffer->binding >= 0)
            buffer->buffer->RecordRender();
}

void ConstantBuffersGLES::Clear()
{
    for (ConstBuffer* buffer : m_Buffers)
    {
        GetBufferManagerGLES().ReleaseBuffer(buffer->buffer);
        VORLA_DELETE(buffer, kMemGfxDevice);
    }
    m_Buffers.clear();
}
