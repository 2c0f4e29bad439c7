/*
 * Forwards allocation calls to the calling thread's own allocator, found through a thread-local
 * pointer without taking a lock. ThreadInitialize sets that pointer and enters the allocator in a
 * shared table; ThreadCleanup undoes both and destroys the allocator. The table exists for the
 * memory totals, which are summed over its entries under the table lock. A thread outside that
 * pair of calls has no allocator: its allocations return null and its frees do nothing.
 */
#include "Runtime/Allocator/TLSAllocator.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Logging/LogAssert.h"

#include <new>

namespace
{
// One front per process, so one thread-local slot is enough; it starts null
// on every thread.
thread_local void* t_ThreadAllocator = nullptr;
int g_TLSAllocatorInstances = 0;

// Made on first use (the manager may start from another unit's static
// initialiser) and never destroyed (threads may end after static destruction).
Mutex& AllocatorTableLock()
{
    alignas(Mutex) static char storage[sizeof(Mutex)];
    static Mutex* lock = new (storage) Mutex();
    return *lock;
}
} // namespace

template<class U>
TLSAllocator<U>::TLSAllocator(const char* name)
    : BaseAllocator(name)
{
    // A second instance is logged but still built, and it would share the one thread-local slot
    // with the first.
    if (g_TLSAllocatorInstances++ != 0)
        DebugStringToFile("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, __FILE__, __LINE__, 1);
    for (U*& slot : m_ThreadTempAllocators)
        slot = nullptr;
}

template<class U>
TLSAllocator<U>::~TLSAllocator()
{
    g_TLSAllocatorInstances--;
}

template<class U>
U* TLSAllocator<U>::GetCurrentAllocator() const
{
    // The slot was filled from a BaseAllocator pointer, so this cast relies on BaseAllocator lying
    // at the very start of U.
    return static_cast<U*>(t_ThreadAllocator);
}

template<class U>
void TLSAllocator<U>::ThreadInitialize(BaseAllocator* allocator)
{
    t_ThreadAllocator = allocator;
    Mutex::AutoLock lock(AllocatorTableLock());
    // Takes the first empty slot. When the table is full the thread still has its allocator, and
    // only the totals leave it out.
    for (U*& slot : m_ThreadTempAllocators)
        if (slot == nullptr)
        {
            slot = static_cast<U*>(allocator);
            break;
        }
}

template<class U>
void TLSAllocator<U>::ThreadCleanup()
{
    U* allocator = GetCurrentAllocator();
    if (allocator == nullptr)
        return;
    // From here on, this thread's calls find no allocator.
    t_ThreadAllocator = nullptr;
    {
        // The entry must go before the destructor runs, because a thread summing the totals reads
        // the allocators through the table.
        Mutex::AutoLock lock(AllocatorTableLock());
        for (U*& slot : m_ThreadTempAllocators)
            if (slot == allocator)
            {
                slot = nullptr;
                break;
            }
    }
    allocator->~U();
    // The allocator's memory must therefore have been allocated with kMemManager.
    free_alloc_internal(allocator, kMemManager);
}

template<class U>
void* TLSAllocator<U>::Allocate(size_t size, size_t alignment)
{
    U* a = GetCurrentAllocator();
    return a ? a->Allocate(size, alignment) : nullptr;
}

template<class U>
void* TLSAllocator<U>::Reallocate(void* p, size_t size, size_t alignment)
{
    U* a = GetCurrentAllocator();
    return a ? a->Reallocate(p, size, alignment) : nullptr;
}

template<class U>
void TLSAllocator<U>::Deallocate(void* p)
{
    if (U* a = GetCurrentAllocator())
        a->Deallocate(p);
}

// False tells the caller that nothing was freed, which Deallocate cannot report.
template<class U>
bool TLSAllocator<U>::TryDeallocate(void* p)
{
    U* a = GetCurrentAllocator();
    return a ? a->TryDeallocate(p) : false;
}

// Asks only the calling thread's allocator, so a block on another thread's stack is not found
// here.
template<class U>
bool TLSAllocator<U>::Contains(const void* p) const
{
    U* a = GetCurrentAllocator();
    return a ? a->Contains(p) : false;
}

template<class U>
size_t TLSAllocator<U>::GetPtrSize(const void* p) const
{
    U* a = GetCurrentAllocator();
    return a ? a->GetPtrSize(p) : 0;
}

template<class U>
bool TLSAllocator<U>::IsAssigned() const
{
    return GetCurrentAllocator() != nullptr;
}

template<class U>
bool TLSAllocator<U>::CheckIntegrity()
{
    U* a = GetCurrentAllocator();
    // With no allocator there is nothing to check, which counts as intact.
    return a ? a->CheckIntegrity() : true;
}

// The lock keeps the entered allocators from being destroyed during the sum, but their threads may
// go on allocating, so the total can be out of date on return.
template<class U>
size_t TLSAllocator<U>::GetAllocatedMemorySize() const
{
    Mutex::AutoLock lock(AllocatorTableLock());
    size_t total = 0;
    for (U* slot : m_ThreadTempAllocators)
        if (slot)
            total += slot->GetAllocatedMemorySize();
    return total;
}

template<class U>
size_t TLSAllocator<U>::GetReservedMemorySize() const
{
    Mutex::AutoLock lock(AllocatorTableLock());
    size_t total = 0;
    for (U* slot : m_ThreadTempAllocators)
        if (slot)
            total += slot->GetReservedMemorySize();
    return total;
}

template<class U>
size_t TLSAllocator<U>::GetBookKeepingMemorySize() const
{
    Mutex::AutoLock lock(AllocatorTableLock());
    size_t total = 0;
    for (U* slot : m_ThreadTempAllocators)
        if (slot)
            total += slot->GetBookKeepingMemorySize();
    return total;
}

// Adds up peaks that may have come at different times: 300 on one thread and 500 on another give
// 800, even if both were never in use together. Threads already cleaned up no longer count.
template<class U>
size_t TLSAllocator<U>::GetPeakAllocatedMemorySize() const
{
    Mutex::AutoLock lock(AllocatorTableLock());
    size_t total = 0;
    for (U* slot : m_ThreadTempAllocators)
        if (slot)
            total += slot->GetPeakAllocatedMemorySize();
    return total;
}

template<class U>
int TLSAllocator<U>::GetNumberOfAllocations() const
{
    Mutex::AutoLock lock(AllocatorTableLock());
    int total = 0;
    for (U* slot : m_ThreadTempAllocators)
        if (slot)
            total += slot->GetNumberOfAllocations();
    return total;
}

// Reaches only the calling thread's allocator, so each thread has to make this call for itself.
template<class U>
void TLSAllocator<U>::FrameMaintenance(bool shutdown)
{
    if (U* a = GetCurrentAllocator())
        a->FrameMaintenance(shutdown);
}

// The member bodies are in this source file, so another U needs its own line here to link.
template class TLSAllocator<StackAllocator>;
