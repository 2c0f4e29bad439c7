#pragma once
// Counting semaphore created with count 0. Any thread.

#include <semaphore.h>

class PlatformSemaphore
{
public:
    void Create();
    void Destroy();
    // Waits without time-out.
    void WaitForSignal();
    void Signal();
    // Destroys and re-creates with count 0: pending signals are lost.
    void Reset();

private:
    sem_t m_Semaphore;
};

class Semaphore
{
public:
    Semaphore() { m_Semaphore.Create(); }
    ~Semaphore() { m_Semaphore.Destroy(); }

    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void WaitForSignal() { m_Semaphore.WaitForSignal(); }
    void Signal() { m_Semaphore.Signal(); }
    void Reset() { m_Semaphore.Reset(); }

private:
    PlatformSemaphore m_Semaphore;
};
