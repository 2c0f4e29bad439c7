/*
 * Keeps one growing buffer with separate write and read positions, so bytes cooked into a stream
 * can be read back from its start without rewinding.
 */
#include "Runtime/Dynamics/MemoryStream.h"

#include <algorithm>
#include <cstring>

MemoryStream::MemoryStream(MemLabelId label)
    : m_OwnsBuffer(true), m_Label(label), m_ReadPosition(0), m_WrittenLength(0), m_Capacity(0), m_SuppliedLength(0),
      m_Buffer(nullptr)
{
}

MemoryStream::MemoryStream(MemLabelId label, const void* bytes, uint32_t size)
    : m_OwnsBuffer(false), m_Label(label), m_ReadPosition(0), m_WrittenLength(0), m_Capacity(size),
      m_SuppliedLength(size), m_Buffer(static_cast<uint8_t*>(const_cast<void*>(bytes)))
{
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        VORLA_FREE(m_Label, m_Buffer);
}

physx::PxU32 MemoryStream::write(const void* data, physx::PxU32 n)
{
    // The sum is taken in 64 bits so that it cannot wrap; an exact fit also grows.
    if (uint64_t(m_WrittenLength) + n >= m_Capacity)
    {
        // Small writes add 4096 bytes, larger ones twice their size: 10000 bytes into an empty
        // stream give a capacity of 20000.
        const uint64_t grown = uint64_t(m_Capacity) + (n <= 4096 ? 4096u : 2ull * n);
        if (grown > UINT32_MAX)
            return 0;
        uint8_t* buffer = static_cast<uint8_t*>(VORLA_MALLOC_ALIGNED(m_Label, size_t(grown), 16));
        if (m_WrittenLength != 0)
            memcpy(buffer, m_Buffer, m_WrittenLength);
        // Freed only after the copy, and only if owned; supplied bytes stay with the caller.
        if (m_OwnsBuffer && m_Buffer != nullptr)
            VORLA_FREE(m_Label, m_Buffer);
        m_Buffer = buffer;
        m_Capacity = uint32_t(grown);
        m_OwnsBuffer = true;
    }
    if (n != 0)
        memcpy(m_Buffer + m_WrittenLength, data, n);
    m_WrittenLength += n;
    return n;
}

physx::PxU32 MemoryStream::read(void* data, physx::PxU32 n)
{
    // The capacity past the written bytes holds nothing that was written.
    const uint32_t end = std::max(m_WrittenLength, m_SuppliedLength);
    // At the end the count is 0, which also keeps the subtraction from wrapping.
    const uint32_t count = m_ReadPosition < end ? std::min(n, end - m_ReadPosition) : 0;
    if (count != 0)
        memcpy(data, m_Buffer + m_ReadPosition, count);
    m_ReadPosition += count;
    return count;
}
