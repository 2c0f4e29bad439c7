#include "Runtime/VorlaAnalytics/BaseVorlaAnalytics.h"

#include "Runtime/Allocator/MemoryMacros.h"

void BaseVorlaAnalytics::Retain()
{
    m_ReferenceCount.fetch_add(1, std::memory_order_relaxed);
}

void BaseVorlaAnalytics::Release()
{
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    void* memory = this;
    this->~BaseVorlaAnalytics();
    free_alloc_internal(memory, kMemCloudService);
}
