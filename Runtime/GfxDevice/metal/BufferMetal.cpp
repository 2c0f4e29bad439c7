/*
 * Holds a GfxBuffer's bytes in an area reserved from its own scratch buffer. BeginWrite swaps in a
 * new area when the old one's frame is not yet free, EndWrite stamps the area with the current
 * frame, and Update wraps a copy in that pair. The next BeginWrite tests this stamp, so code that
 * binds the buffer must call Touch as well. The functions in the metal namespace add upload
 * statistics and tell the device of creation and deletion.
 */
#include "Runtime/GfxDevice/metal/BufferMetal.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Platform/Metal/MTLBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
const uint32_t kPoolSizeDynamic = 16;
const uint32_t kKeptEntriesDynamic = 4;
} // namespace

BufferMetal::BufferMetal(mtl::MTLDevice* device, MetalScratchBufferManager* orphans, const GfxBufferDesc& bufferDesc,
    const void* initialData)
{
    desc = bufferDesc;
    const bool compute = (desc.target & kComputeTargetMask) != 0;
    m_HasCounter = (desc.target & kCounterTargetMask) != 0;
    // Compute kinds reserve the word even without a counter: target 0x04 has m_HasCounter false
    // but an offset of 4, so 100 bytes of data take 104 of storage.
    m_DataOffset = compute ? 4 : 0;
    m_Dynamic = compute || desc.mode != kGfxBufferModeImmutable;
    m_HasStorage = true;

    uint32_t size = desc.size;
    if (size == 0)
    {
        printf_console("Metal: buffer with 0 size was requested\n");
        size = 1;
    }
    m_StorageSize = size + m_DataOffset;

    const MetalScratchBufferType type = compute ? kMetalScratchBufferCompute : kMetalScratchBufferBuffer;
    const uint32_t poolSize = m_Dynamic ? kPoolSizeDynamic : 1;
    const uint32_t kept = m_Dynamic ? kKeptEntriesDynamic : 1;
    m_Scratch = VORLA_NEW(MetalScratchBuffer, kMemGfxDevice)(device, orphans, type, m_StorageSize, poolSize, kept);

    // A dynamic buffer with data goes through Update, whose BeginWrite finds no area yet and
    // reserves the first one. The other cases reserve here, and compute storage starts zeroed,
    // counter word included.
    if (initialData == nullptr || !m_Dynamic)
    {
        uint8_t* storage = static_cast<uint8_t*>(m_Scratch->Reserve(m_StorageSize, &m_Area, 1));
        if (storage != nullptr && compute)
            memset(storage, 0, m_StorageSize);
        if (storage != nullptr && initialData != nullptr)
            memcpy(storage + m_DataOffset, initialData, desc.size);
        Relabel();
    }
    else
        Update(initialData, desc.size);
}

// m_HasStorage stays false, so BeginWrite returns null before it could reach the null m_Scratch.
BufferMetal::BufferMetal(const GfxBufferDesc& bufferDesc, const MetalScratchBufferArea& area)
    : m_Area(area)
{
    desc = bufferDesc;
    m_StorageSize = area.size;
}

BufferMetal::~BufferMetal()
{
    // Drops this object's reference to the area's buffer before the scratch buffer that supplied
    // it goes.
    m_Area = MetalScratchBufferArea();
    VORLA_DELETE(m_Scratch, kMemGfxDevice);
}

void BufferMetal::Relabel()
{
    mtl::MTLBuffer* buffer = m_Area.buffer.get();
    if (buffer == nullptr)
        return;
    if (m_Name != nullptr)
        buffer->setLabel(m_Name);
    else if ((desc.target & kComputeTargetMask) != 0)
    {
        char label[32];
        snprintf(label, sizeof(label), "Compute_%d", (int)desc.computeID.m_ID);
        buffer->setLabel(label);
    }
}

void* BufferMetal::BeginWrite(size_t offset, size_t length)
{
    if (!m_HasStorage)
        return nullptr;
    // True for the first write and while the area's stamped frame is not yet free; otherwise the
    // write reuses the area in place.
    if (m_Dynamic && (m_Area.contents == nullptr || !metal::IsFrameFree(m_Area.frame)))
    {
        const uint8_t* old = m_Area.contents ? m_Area.contents + m_Area.offset : nullptr;
        const uint32_t oldSize = m_Area.size;
        // The old area stays alive (its scratch entry holds the buffer)
        // while the bytes move over.
        MetalScratchBufferArea fresh;
        m_Scratch->SwapBuffers();
        uint8_t* storage = static_cast<uint8_t*>(m_Scratch->Reserve(m_StorageSize, &fresh, 1));
        if (storage == nullptr)
            return nullptr;
        // Both addresses are the start of storage, ahead of the data offset, so the counter word
        // moves along with the data.
        if (old != nullptr)
            memcpy(storage, old, std::min(oldSize, m_StorageSize));
        else if ((desc.target & kComputeTargetMask) != 0)
            memset(storage, 0, m_StorageSize); // the counter word starts at 0
        m_Area = fresh;
        m_Moved = true;
        Relabel();
    }
    if (m_Area.contents == nullptr)
        return nullptr;
    // Clamps the range to the data: with 100 bytes, offset 90 and length 20 give a length of 10,
    // and offset 120 becomes 100 with length 0.
    const size_t dataSize = m_StorageSize - m_DataOffset;
    offset = std::min(offset, dataSize);
    m_WriteOffset = (int64_t)offset;
    m_WriteLength = (int64_t)(length != 0 ? std::min(length, dataSize - offset) : dataSize - offset);
    return m_Area.contents + m_Area.offset + m_DataOffset + offset;
}

void BufferMetal::EndWrite()
{
    Touch();
    // HasOpenWrite tests for an offset of 0 or more, so -1 means closed. WasMoved is reset too and
    // only reports on a write still open.
    m_WriteOffset = -1;
    m_WriteLength = -1;
    m_Moved = false;
}

void BufferMetal::Update(const void* data, size_t length)
{
    const size_t dataSize = m_StorageSize - m_DataOffset;
    length = std::min(length != 0 ? length : (size_t)desc.size, dataSize);
    uint8_t* target = static_cast<uint8_t*>(BeginWrite(0, length));
    if (target != nullptr && data != nullptr)
        memcpy(target, data, length);
    EndWrite();
}

void BufferMetal::SetName(const char* name)
{
    // The pointer must stay valid as long as the buffer, since each move to a new area reads it
    // again for the label.
    m_Name = name;
    Relabel();
}

void BufferMetal::Touch()
{
    m_Area.frame = metal::g_FrameCounter.load(std::memory_order_relaxed);
}

namespace metal
{
BufferMetal* CreateBuffer(GfxDevice& device, mtl::MTLDevice* mtlDevice, MetalScratchBufferManager* orphans,
    const GfxBufferDesc& desc, const void* initialData)
{
    BufferMetal* buffer = VORLA_NEW(BufferMetal, kMemGfxDevice)(mtlDevice, orphans, desc, initialData);
    if (initialData != nullptr)
        device.GetFrameStats().AddBufferUpload((uint32_t)desc.target, desc.size);
    device.OnCreateBuffer(buffer);
    return buffer;
}

void UpdateBuffer(GfxDevice& device, GfxBuffer* buffer, const void* data)
{
    if (buffer == nullptr)
        return;
    static_cast<BufferMetal*>(buffer)->Update(data, buffer->GetBufferSize());
    device.GetFrameStats().AddBufferUpload((uint32_t)buffer->desc.target, buffer->GetBufferSize());
}

void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t length)
{
    return buffer ? static_cast<BufferMetal*>(buffer)->BeginWrite(offset, length) : nullptr;
}

void EndBufferWrite(GfxDevice& device, GfxBuffer* buffer, size_t length)
{
    if (buffer == nullptr)
        return;
    static_cast<BufferMetal*>(buffer)->EndWrite();
    device.GetFrameStats().AddBufferUpload((uint32_t)buffer->desc.target, length);
}

void DeleteBuffer(GfxDevice& device, GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // The device hears of the deletion while the object still exists.
    device.OnDeleteBuffer(buffer);
    BufferMetal* metalBuffer = static_cast<BufferMetal*>(buffer);
    VORLA_DELETE(metalBuffer, kMemGfxDevice);
}

mtl::MTLBuffer* GetNativeBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    BufferMetal* metalBuffer = static_cast<BufferMetal*>(buffer);
    // The caller may give the pointer to the GPU, so the buffer counts as used and a dynamic one
    // moves before it is rewritten in this frame.
    metalBuffer->Touch();
    // The extra reference keeps the pointer valid until the autorelease pool drains, even if the
    // buffer moves or is deleted; after a move it no longer names the current storage.
    return mtl::Autorelease(mtl::Retain(metalBuffer->GetMTLBuffer()));
}
} // namespace metal
