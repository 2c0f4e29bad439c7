#pragma once
// A compute buffer: its type flags and the device buffer it owns. Every live
// buffer is linked into one process-wide list. Main thread.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class ComputeBuffer
{
public:
    // Types with these bits carry a hidden counter.
    static constexpr uint8_t kTypeAppend = 2;
    static constexpr uint8_t kTypeCounter = 4;

    // Takes over the device buffer (null: none) and deletes it with itself.
    ComputeBuffer(uint8_t type, GfxBuffer* buffer);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    uint8_t GetType() const { return m_Type; }
    GfxBuffer* GetBuffer() const { return m_Buffer; }
    ComputeBufferID GetBufferHandle() const { return m_Buffer != nullptr ? m_Buffer->desc.computeID : ComputeBufferID(); }
    bool HasCounter() const { return (m_Type & (kTypeAppend | kTypeCounter)) != 0; }

    void SetCounterValue(uint32_t value);
    // Writes the source's counter into the destination at the byte offset.
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset);

    static List<ListNode<ComputeBuffer>>& GetComputeBuffers();

private:
    uint8_t m_Type;
    GfxBuffer* m_Buffer;
    ListNode<ComputeBuffer> m_ListNode;
};
