/*
 * Hands out the 64 slot numbers as bits of one atomic word and ties each to its thread through a
 * pthread key. Acquire claims the lowest clear bit and stores the slot as the key's value. At
 * thread exit the key's destructor, Release, runs the hooks, drops the thread's own state and
 * clears the bit last, so the next holder starts only after that cleanup.
 */
#include "Runtime/Allocator/AllocatorThreadSlot.h"

#include "Runtime/Allocator/AllocationPageTable.h"
#include "Runtime/Allocator/AllocatorLock.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace
{
std::atomic<uint64_t> g_Taken{0};
static_assert(AllocatorThreadSlot::kCount == 64, "one word of slot bits");

struct Hook
{
    AllocatorThreadSlot::ReleaseHook hook;
    void* context;
};
AllocatorSpinLock g_HookLock;
Hook g_Hooks[AllocatorThreadSlot::kHookCount];

// A key's destructor also runs for threads whose first request comes from
// another key's destructor at exit, which a C++ thread_local would miss.
void Release(void* value)
{
    // Undoes the + 1 from Acquire: pthread destructors run only for non-null values, so slot 0 is
    // stored as 1.
    int slot = int(reinterpret_cast<intptr_t>(value)) - 1;
    {
        // The hooks still see the slot as the thread's own.
        AllocatorSpinLock::AutoLock lock(g_HookLock);
        for (const Hook& h : g_Hooks)
            if (h.hook != nullptr)
                h.hook(h.context, slot);
    }
    // Set to -1 rather than -2, so that a later destructor on this thread that calls Current does
    // not claim a slot again.
    AllocatorThreadSlot::Detail::t_Slot = -1;
    AllocationPageTable::ForgetCachedLeaves();
    g_Taken.fetch_and(~(uint64_t(1) << slot), std::memory_order_release);
}

pthread_key_t ReleaseKey()
{
    static pthread_key_t key = [] {
        pthread_key_t k;
        pthread_key_create(&k, Release);
        return k;
    }();
    return key;
}
} // namespace

int AllocatorThreadSlot::Detail::Acquire()
{
    pthread_key_t key = ReleaseKey();
    uint64_t taken = g_Taken.load(std::memory_order_relaxed);
    while (~taken != 0)
    {
        // Lowest clear bit: with taken at 0b1011 this gives slot 2. A failed exchange reloads
        // taken, so the next round picks afresh.
        int slot = __builtin_ctzll(~taken);
        // Acquire: the counters the previous holder left are seen whole.
        if (g_Taken.compare_exchange_weak(taken, taken | (uint64_t(1) << slot), std::memory_order_acquire, std::memory_order_relaxed))
        {
            if (pthread_setspecific(key, reinterpret_cast<void*>(intptr_t(slot) + 1)) != 0)
            {
                // Without the key value no destructor would give the slot back, so it is returned
                // now.
                g_Taken.fetch_and(~(uint64_t(1) << slot), std::memory_order_release);
                break;
            }
            t_Slot = slot;
            return slot;
        }
    }
    t_Slot = -1;
    return -1;
}

bool AllocatorThreadSlot::AddReleaseHook(ReleaseHook hook, void* context)
{
    AllocatorSpinLock::AutoLock lock(g_HookLock);
    for (Hook& h : g_Hooks)
        if (h.hook == nullptr)
        {
            h = {hook, context};
            return true;
        }
    return false;
}

void AllocatorThreadSlot::RemoveReleaseHook(void* context)
{
    AllocatorSpinLock::AutoLock lock(g_HookLock);
    for (Hook& h : g_Hooks)
        if (h.context == context)
            h = {nullptr, nullptr};
}
