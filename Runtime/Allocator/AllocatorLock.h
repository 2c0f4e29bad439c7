#pragma once
// A lock for the allocators' shortest critical sections. It must work before
// anything else of the engine exists (inside the static arena, before main).

#include <atomic>
#include <sched.h>

// For critical sections of a few dozen instructions (statistics and page-table
// bits): spins, then yields, never sleeps in the kernel.
class AllocatorSpinLock
{
public:
    void Lock()
    {
        for (int spins = 0; m_Locked.exchange(true, std::memory_order_acquire); ++spins)
        {
            while (m_Locked.load(std::memory_order_relaxed))
            {
                if (++spins > 64)
                {
                    sched_yield();
                    spins = 0;
                }
                else
                    __builtin_ia32_pause();
            }
        }
    }
    void Unlock() { m_Locked.store(false, std::memory_order_release); }

    class AutoLock
    {
    public:
        explicit AutoLock(AllocatorSpinLock& l) : m_Lock(l) { m_Lock.Lock(); }
        ~AutoLock() { m_Lock.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        AllocatorSpinLock& m_Lock;
    };

private:
    std::atomic<bool> m_Locked{false};
};
