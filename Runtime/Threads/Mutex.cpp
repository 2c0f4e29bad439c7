/*
 * Forwards to a pthread mutex created with the recursive type, which lets its owner lock it again.
 */
#include "Runtime/Threads/Mutex.h"

PlatformMutex::PlatformMutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_Mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

PlatformMutex::~PlatformMutex()
{
    pthread_mutex_destroy(&m_Mutex);
}

void PlatformMutex::Lock()
{
    pthread_mutex_lock(&m_Mutex);
}

void PlatformMutex::Unlock()
{
    pthread_mutex_unlock(&m_Mutex);
}

bool PlatformMutex::TryLock()
{
    // Any error code, not just a busy mutex, comes back as false.
    return pthread_mutex_trylock(&m_Mutex) == 0;
}
