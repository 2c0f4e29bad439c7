#pragma once
// One private mapping per block, the block ending right at a guard page so
// that an overrun faults at once. Chosen by the "debugallocator" switch.

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Allocator/BaseAllocator.h"

#include <atomic>

class DebugAllocator : public BaseAllocator
{
public:
    enum GuardMode : int32_t
    {
        kGuardNone = 0,
        kGuardReadOnly = 1,
        kGuardInaccessible = 2,
    };

    explicit DebugAllocator(const char* name);
    ~DebugAllocator() override;

    void SetBufferOverrunProtectionMode(int mode) { m_GuardMode = mode; }
    int GetBufferOverrunProtectionMode() const { return m_GuardMode; }

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    // Reads the magic below a pointer only inside the span of this
    // allocator's mappings: another allocator's pointer may start a page
    // whose predecessor is not mapped.
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    static constexpr uint32_t kMagic = 0x0D09F00D;

private:
    void* VirtualPageAllocateAndProtect(size_t size);

    size_t m_PageSize;
    size_t m_Granularity;
    int32_t m_GuardMode = kGuardInaccessible;
    Mutex m_Lock;
    std::atomic<uint64_t> m_NextAddressHint;
    std::atomic<uint64_t> m_LowestMapping{~uint64_t(0)};
    std::atomic<uint64_t> m_MappingsEnd{0};
};
