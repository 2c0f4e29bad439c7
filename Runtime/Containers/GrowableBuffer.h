#pragma once
// A byte buffer that grows in fixed steps; storage aligned to 64 bytes.

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstddef>
#include <cstdint>

class GrowableBuffer
{
public:
    static constexpr size_t kAlignment = 64;

    GrowableBuffer(MemLabelId label, size_t initialCapacity, size_t growthStep);
    // Same label, capacity and growth step; the used bytes are copied.
    GrowableBuffer(const GrowableBuffer& other);
    GrowableBuffer& operator=(const GrowableBuffer&) = delete;
    ~GrowableBuffer();

    // Appends bytes, growing the capacity by whole growth steps.
    void Append(const void* data, size_t size);
    void Clear() { m_usedSize = 0; }

    uint8_t* GetData() { return m_data; }
    const uint8_t* GetData() const { return m_data; }
    size_t GetUsedSize() const { return m_usedSize; }
    size_t GetCapacity() const { return m_capacity; }
    size_t GetGrowthStep() const { return m_growthStep; }
    MemLabelId GetMemoryLabel() const { return m_label; }

private:
    MemLabelId m_label;
    uint8_t* m_data;
    size_t m_capacity;
    size_t m_usedSize;
    size_t m_growthStep;
};
