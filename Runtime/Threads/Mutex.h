#pragma once
// Recursive mutex: the owning thread may lock it again and must unlock it as
// often. No time-outs. Any thread.

#include <atomic>
#include <pthread.h>

class PlatformMutex
{
public:
    PlatformMutex();
    ~PlatformMutex();

    PlatformMutex(const PlatformMutex&) = delete;
    PlatformMutex& operator=(const PlatformMutex&) = delete;

    void Lock();
    void Unlock();
    bool TryLock();

private:
    pthread_mutex_t m_Mutex;
};

class Mutex
{
public:
    // Locks when made, unlocks when it goes out of scope.
    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(&mutex) { m_Mutex->Lock(); }
        ~AutoLock() { m_Mutex->Unlock(); }

        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex* m_Mutex;
    };

    void Lock()
    {
        m_Mutex.Lock();
        NoteLocked();
    }
    void Unlock()
    {
        if (--m_Depth == 0)
            m_Owner.store(pthread_t(), std::memory_order_relaxed);
        m_Mutex.Unlock();
    }
    // True when the lock was taken without waiting.
    bool TryLock()
    {
        if (!m_Mutex.TryLock())
            return false;
        NoteLocked();
        return true;
    }
    // For lock-order checks: whether the calling thread holds the mutex.
    bool CurrentThreadHolds() const { return pthread_equal(m_Owner.load(std::memory_order_relaxed), pthread_self()) != 0; }
    // Returns once no other thread holds the mutex.
    void BlockUntilUnlocked()
    {
        Lock();
        Unlock();
    }

private:
    // Only the holder writes these; another thread reading the owner sees
    // some other thread's ID or none, never its own.
    void NoteLocked()
    {
        if (m_Depth++ == 0)
            m_Owner.store(pthread_self(), std::memory_order_relaxed);
    }

    PlatformMutex m_Mutex;
    std::atomic<pthread_t> m_Owner{};
    int m_Depth = 0;
};
