#pragma once
// The byte ring that file reads of texture uploads land in. Regions are taken
// and given back in the same order, both on the thread that owns the graphics
// device (the positions are atomic so that other threads may look). A region
// is never split across the end: when the tail is too short the writer marks
// the end and starts again at 0.

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstdint>

class AsyncUploadRingBuffer
{
public:
    // Capacity: the smallest power of two not below `size`; all positions 0.
    AsyncUploadRingBuffer(uint32_t size, MemLabelId label);
    ~AsyncUploadRingBuffer();
    AsyncUploadRingBuffer(const AsyncUploadRingBuffer&) = delete;
    AsyncUploadRingBuffer& operator=(const AsyncUploadRingBuffer&) = delete;

    // `size` contiguous bytes, or null when they do not fit now.
    uint8_t* AcquireWritePtr(uint32_t size);
    // Gives back the oldest region still held, `size` being what was taken for it.
    void ReleaseReadPtr(uint32_t size);

    uint32_t GetCapacity() const { return m_Capacity; }
    uint8_t* GetData() const { return m_Data; }
    uint32_t GetReadPosition() const;
    uint32_t GetWritePosition() const;
    uint32_t GetWrapCount() const;
    uint32_t GetEndMark() const;

private:
    uint8_t* m_Data;
    bool m_OwnsData;
    MemLabelId m_Label;
    uint32_t m_Capacity;
    volatile uint32_t m_Read;
    volatile uint32_t m_Write;
    volatile uint32_t m_WrapCount;
    volatile uint32_t m_EndMark;
};
