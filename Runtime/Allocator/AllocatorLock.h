#pragma once
// The allocators' own lock. It must work before anything else of the engine
// exists (inside the static arena, before main), so it sits directly on
// pthreads and never allocates.

#include <pthread.h>

class AllocatorLock
{
public:
    explicit AllocatorLock(bool recursive = false)
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        if (recursive)
            pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m_Mutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~AllocatorLock() { pthread_mutex_destroy(&m_Mutex); }
    AllocatorLock(const AllocatorLock&) = delete;
    AllocatorLock& operator=(const AllocatorLock&) = delete;

    void Lock() { pthread_mutex_lock(&m_Mutex); }
    void Unlock() { pthread_mutex_unlock(&m_Mutex); }

    class AutoLock
    {
    public:
        explicit AutoLock(AllocatorLock& l) : m_Lock(l) { m_Lock.Lock(); }
        ~AutoLock() { m_Lock.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        AllocatorLock& m_Lock;
    };

private:
    pthread_mutex_t m_Mutex;
};
