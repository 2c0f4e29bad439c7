/*
 * Ties a device buffer's lifetime to its owner and forwards counter operations to the graphics
 * device. Construction links the object into the shared list, and destruction deletes the device
 * buffer only while a device exists. The counter calls do nothing unless the buffers involved are
 * still listed and the one whose counter is used has a counter type.
 */
#include "Runtime/Shaders/ComputeBuffer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// A buffer the device no longer lists has been deleted there.
bool ExistsOnDevice(const GfxBuffer* buffer)
{
    return buffer != nullptr && buffer->IsInList() && GetUncheckedGfxDevice() != nullptr;
}
} // namespace

List<ListNode<ComputeBuffer>>& ComputeBuffer::GetComputeBuffers()
{
    // Built on the first call, so buffers constructed during static initialisation find it ready.
    static List<ListNode<ComputeBuffer>> s_ComputeBuffers;
    return s_ComputeBuffers;
}

ComputeBuffer::ComputeBuffer(uint8_t type, GfxBuffer* buffer) : m_Type(type), m_Buffer(buffer), m_ListNode(this)
{
    GetComputeBuffers().push_back(m_ListNode);
}

ComputeBuffer::~ComputeBuffer()
{
    if (m_Buffer != nullptr && GetUncheckedGfxDevice() != nullptr)
        GetGfxDevice().DeleteBuffer(m_Buffer);
    m_Buffer = nullptr;
}

void ComputeBuffer::SetCounterValue(uint32_t value)
{
    if (ExistsOnDevice(m_Buffer) && HasCounter())
        GetGfxDevice().SetComputeBufferCounterValue(m_Buffer, value);
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset)
{
    if (source == nullptr || destination == nullptr || !ExistsOnDevice(source->m_Buffer) || !ExistsOnDevice(destination->m_Buffer))
        return;
    if ((destinationOffset & 3u) != 0)
        WarningString("dstOffsetBytes must be a multiple of 4");
    // Only the source needs a counter; the destination just receives the value.
    if (source->HasCounter())
        GetGfxDevice().CopyComputeBufferCount(source->m_Buffer, destination->m_Buffer, destinationOffset);
}
