/*
 * Keeps bytes in one block whose first m_usedSize bytes are filled. Append enlarges the block when
 * needed, which may move it, so pointers from GetData do not outlast an Append that grows.
 */
#include "Runtime/Containers/GrowableBuffer.h"

#include <cstring>

// A growth step of 0 becomes 1, because Append divides by it. With no initial capacity the block
// is first allocated by Append.
GrowableBuffer::GrowableBuffer(MemLabelId label, size_t initialCapacity, size_t growthStep)
    : m_label(label), m_data(nullptr), m_capacity(initialCapacity), m_usedSize(0), m_growthStep(growthStep ? growthStep : 1)
{
    if (m_capacity)
        m_data = static_cast<uint8_t*>(malloc_internal(m_capacity, kAlignment, m_label, kAllocateOptionNone, __FILE__, __LINE__));
}

GrowableBuffer::GrowableBuffer(const GrowableBuffer& other)
    : m_label(other.m_label), m_data(nullptr), m_capacity(other.m_capacity), m_usedSize(other.m_usedSize), m_growthStep(other.m_growthStep)
{
    if (m_capacity)
    {
        m_data = static_cast<uint8_t*>(malloc_internal(m_capacity, kAlignment, m_label, kAllocateOptionNone, __FILE__, __LINE__));
        std::memcpy(m_data, other.m_data, m_usedSize);
    }
}

GrowableBuffer::~GrowableBuffer()
{
    if (m_data)
        free_alloc_internal(m_data, m_label);
}

void GrowableBuffer::Append(const void* data, size_t size)
{
    if (size == 0)
        return;
    size_t needed = m_usedSize + size;
    if (needed > m_capacity)
    {
        // Rounds the shortfall up to whole steps: capacity 100, step 64 and 170 bytes needed are
        // 70 short, so (70 + 63) / 64 = 2 steps give 228.
        size_t steps = (needed - m_capacity + m_growthStep - 1) / m_growthStep;
        size_t capacity = m_capacity + steps * m_growthStep;
        if (m_data)
            m_data = static_cast<uint8_t*>(realloc_internal(m_data, capacity, kAlignment, m_label, kAllocateOptionNone, __FILE__, __LINE__));
        else
            m_data = static_cast<uint8_t*>(malloc_internal(capacity, kAlignment, m_label, kAllocateOptionNone, __FILE__, __LINE__));
        m_capacity = capacity;
    }
    std::memcpy(m_data + m_usedSize, data, size);
    m_usedSize = needed;
}
