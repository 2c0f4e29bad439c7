#pragma once
// A small number per thread that no other live thread holds, so that an
// allocator can keep per-thread counters and update them without atomic
// read-modify-write instructions. A thread gets its slot on first use and
// gives it back at exit; the next thread to take the slot continues the
// counters it holds, so sums over all slots stay right.

namespace AllocatorThreadSlot
{
constexpr int kCount = 64;

namespace Detail
{
// -2: not asked yet; -1: none (all taken, or given back at thread exit).
inline thread_local int t_Slot = -2;
int Acquire();
} // namespace Detail

// The calling thread's slot in [0, kCount), or -1: then counters must be
// updated atomically.
inline int Current()
{
    int slot = Detail::t_Slot;
    if (__builtin_expect(slot >= 0, 1))
        return slot;
    return slot == -2 ? Detail::Acquire() : -1;
}

// Called on a thread that gives its slot back, with the slot, before the
// next thread can take it (per-slot caches are emptied here). At most
// kHookCount hooks; Add is false when they are all taken. Remove waits for a
// hook that is running.
constexpr int kHookCount = 32;
using ReleaseHook = void (*)(void* context, int slot);
bool AddReleaseHook(ReleaseHook hook, void* context);
void RemoveReleaseHook(void* context);
} // namespace AllocatorThreadSlot
