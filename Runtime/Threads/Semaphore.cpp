#include "Runtime/Threads/Semaphore.h"

#include <cerrno>

void PlatformSemaphore::Create()
{
    sem_init(&m_Semaphore, 0, 0);
}

void PlatformSemaphore::Destroy()
{
    sem_destroy(&m_Semaphore);
}

void PlatformSemaphore::WaitForSignal()
{
    // A signal handler interrupting the wait is not a signal of ours.
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

void PlatformSemaphore::Signal()
{
    sem_post(&m_Semaphore);
}

void PlatformSemaphore::Reset()
{
    Destroy();
    Create();
}
