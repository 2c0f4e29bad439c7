/*
 * Allocates the ring's bytes on construction and frees them on destruction only when the ring owns
 * them.
 */
#include "Modules/Video/Public/Ringbuffer.h"

Ringbuffer::Ringbuffer(MemLabelId label, uint32_t capacity)
    : m_Data(static_cast<uint8_t*>(VORLA_MALLOC_ALIGNED(label, capacity, 16)))
    , m_Owned(true)
    , m_Label(label)
    , m_Capacity(capacity)
{
}

Ringbuffer::~Ringbuffer()
{
    if (m_Owned && m_Data != nullptr)
        VORLA_FREE(m_Label, m_Data);
}
