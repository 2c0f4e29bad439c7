#pragma once
// The single front of label 1: forwards every request to the calling
// thread's own stack allocator, found through thread-local storage.

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Allocator/BaseAllocator.h"

template<class UnderlyingAllocator>
class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxThreads = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    // Null (no stack allocator on this thread) sends the manager to label 3.
    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    // True only on a thread that has a stack allocator.
    bool IsAssigned() const override;
    bool CheckIntegrity() override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    int GetNumberOfAllocations() const override;

    // Binds the allocator to the calling thread (takes ownership).
    void ThreadInitialize(BaseAllocator* allocator) override;
    // Unbinds, destroys and frees the calling thread's allocator (label 13).
    void ThreadCleanup() override;
    void FrameMaintenance(bool shutdown) override;

    UnderlyingAllocator* GetCurrentAllocator() const;

private:
    UnderlyingAllocator* m_ThreadTempAllocators[kMaxThreads];
};

class StackAllocator;
extern template class TLSAllocator<StackAllocator>;
