#pragma once
// A counting lock: uncontended Lock and Unlock are one atomic add each; a
// thread that finds it held waits on the semaphore, and an Unlock that finds
// waiters wakes one. Not recursive. Any thread.

#include "Runtime/Threads/Semaphore.h"

#include <atomic>
#include <cstdint>

class SimpleLock
{
public:
    SimpleLock() { m_Semaphore.Create(); }
    ~SimpleLock() { m_Semaphore.Destroy(); }
    SimpleLock(const SimpleLock&) = delete;
    SimpleLock& operator=(const SimpleLock&) = delete;

    void Lock()
    {
        if (m_Count.fetch_add(1, std::memory_order_acq_rel) > 0)
            m_Semaphore.WaitForSignal();
    }
    void Unlock()
    {
        if (m_Count.fetch_sub(1, std::memory_order_acq_rel) > 1)
            m_Semaphore.Signal();
    }

    class AutoLock
    {
    public:
        explicit AutoLock(SimpleLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
        ~AutoLock() { m_Lock.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        SimpleLock& m_Lock;
    };

private:
    std::atomic<int32_t> m_Count{0};
    PlatformSemaphore m_Semaphore;
};
