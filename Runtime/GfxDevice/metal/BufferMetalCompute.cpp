// Compute buffers of the Metal device: CPU reads and writes wait for the
// command buffers that may have written them on the GPU.
#include "Runtime/GfxDevice/metal/BufferMetal.h"

#include "Runtime/GfxDevice/metal/BlitMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include <algorithm>
#include <cstring>

// The flag is shared with the counter writer, so one Sync can clear it for both; the stored writer
// is what tells the two apart.
void BufferMetal::SetDataWriter(mtl::MTLCommandBuffer* commandBuffer)
{
    m_DataWriter = commandBuffer;
    m_GPUWritten = true;
}

void BufferMetal::SetCounterWriter(mtl::MTLCommandBuffer* commandBuffer)
{
    m_CounterWriter = commandBuffer;
    m_GPUWritten = true;
}

// Returns once the writer has finished. A writer still being recorded must be committed first,
// because waiting on an uncommitted command buffer would never end.
void BufferMetal::Sync(mtl::MTLCommandBuffer* writer, GfxDeviceMetal& device)
{
    if (writer != nullptr)
    {
        mtl::MTLCommandBufferStatus status = writer->status();
        if (status <= mtl::MTLCommandBufferStatusEnqueued)
        {
            // Still being recorded: the device's current command buffer.
            metal::EndPassForOwnEncoder(device);
            // Cleared before the commit, so the block below does not commit and wait a second time
            // for the same work.
            m_GPUWritten = false;
            device.CommitCommandBuffer(MetalContext::kCommitOnly);
            device.PrepareCommandBufferIfNeeded();
            status = writer->status();
        }
        // A completed or failed buffer has nothing left to wait for, so both statuses fall
        // through.
        if (status == mtl::MTLCommandBufferStatusCommitted || status == mtl::MTLCommandBufferStatusScheduled)
            writer->waitUntilCompleted();
    }
    if (m_GPUWritten)
    {
        // Reached with no known writer, or with one that was committed earlier: the current
        // command buffer may still hold writes, so all of it is committed and waited for.
        metal::EndPassForOwnEncoder(device);
        device.CommitCommandBuffer(MetalContext::kCommitWaitCompleted);
        device.PrepareCommandBufferIfNeeded();
        m_GPUWritten = false;
    }
}

void BufferMetal::SyncData(GfxDeviceMetal& device)
{
    // The local reference keeps the command buffer alive while Sync commits it and reads its
    // status again.
    mtl::StrongRef<mtl::MTLCommandBuffer> writer = m_DataWriter;
    Sync(writer.get(), device);
    m_DataWriter = mtl::StrongRef<mtl::MTLCommandBuffer>();
}

void BufferMetal::SyncCounter(GfxDeviceMetal& device)
{
    mtl::StrongRef<mtl::MTLCommandBuffer> writer = m_CounterWriter;
    Sync(writer.get(), device);
    m_CounterWriter = mtl::StrongRef<mtl::MTLCommandBuffer>();
}

void BufferMetal::SetData(GfxDeviceMetal& device, const void* data, size_t length, size_t offset)
{
    // Both are waited for because the counter word and the data share one storage, which
    // BeginWrite may move.
    SyncData(device);
    SyncCounter(device);
    const size_t dataSize = m_StorageSize - m_DataOffset;
    if (data == nullptr || offset >= dataSize)
        return;
    // A write past the end is cut: with 256 bytes of data, offset 240 and length 64, 16 bytes are
    // written.
    length = std::min(length, dataSize - offset);
    if (length == 0)
        return;
    uint8_t* target = static_cast<uint8_t*>(BeginWrite(offset, length));
    if (target != nullptr)
        memcpy(target, data, length);
    EndWrite();
}

// Returns the bytes copied, which may be fewer than asked for.
size_t BufferMetal::GetData(GfxDeviceMetal& device, void* destination, size_t length, size_t offset)
{
    SyncData(device);
    if (destination == nullptr || m_Area.contents == nullptr || m_Area.size <= m_DataOffset)
        return 0;
    // An offset past the data must not turn the remaining length negative.
    const size_t dataSize = m_Area.size - m_DataOffset;
    if (offset >= dataSize)
        return 0;
    const size_t count = std::min(length, dataSize - offset);
    memcpy(destination, m_Area.contents + m_Area.offset + m_DataOffset + offset, count);
    return count;
}

void BufferMetal::SetCounterValue(GfxDeviceMetal& device, uint32_t value)
{
    if (!m_HasCounter)
        return;
    SyncCounter(device);
    // BeginWrite may move the buffer; the counter word leads the new area.
    if (BeginWrite(0, 4) != nullptr && m_Area.contents != nullptr)
        memcpy(m_Area.contents + m_Area.offset, &value, sizeof(value));
    EndWrite();
}

// Does not wait for the GPU: call SyncCounter first to see increments made there. Without a
// counter or storage the result is 0.
uint32_t BufferMetal::GetCounterValue() const
{
    uint32_t value = 0;
    if (m_HasCounter && m_Area.contents != nullptr)
        memcpy(&value, m_Area.contents + m_Area.offset, sizeof(value));
    return value;
}
