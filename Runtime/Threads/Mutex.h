#pragma once
// Recursive mutex: the owning thread may lock it again and must unlock it as
// often. No time-outs. Any thread.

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

    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }
    // True when the lock was taken without waiting.
    bool TryLock() { return m_Mutex.TryLock(); }
    // Returns once no other thread holds the mutex.
    void BlockUntilUnlocked()
    {
        Lock();
        Unlock();
    }

private:
    PlatformMutex m_Mutex;
};
