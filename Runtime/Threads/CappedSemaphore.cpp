/*
 * Keeps the count in an atomic word and uses the inner semaphore only for threads that must block.
 */
#include "Runtime/Threads/CappedSemaphore.h"

#include "Runtime/Threads/AtomicOps.h"

#include <algorithm>

int32_t CappedSemaphore::GetCount() const
{
    return AtomicLoad(&m_Count);
}

void CappedSemaphore::WaitForSignal()
{
    int32_t old = AtomicLoad(&m_Count, kAtomicRelaxed);
    do
    {
        if (old == kMinCount)
            return;
    }
    while (!AtomicCompareExchange(&m_Count, &old, old - 1));
    // From 1 the count falls to 0 and the caller goes on; from 0 it falls to -1 and the caller
    // blocks.
    if (old <= 0)
        m_Semaphore.WaitForSignal();
    AtomicMemoryBarrier();
}

void CappedSemaphore::Signal(int32_t n)
{
    AtomicMemoryBarrier();
    int32_t old = AtomicLoad(&m_Count, kAtomicRelaxed);
    int32_t next;
    do
    {
        // Summed wide so a large n cannot wrap past the cap.
        next = (int32_t)std::min<int64_t>((int64_t)old + n, m_Cap);
        if (next == old)
            return;
    }
    while (!AtomicCompareExchange(&m_Count, &old, next));
    // With cap 2, count -3 and n 5, next is 2 and wake is 0 - (-3) = 3.
    int32_t wake = std::min(next, 0) - std::min(old, 0);
    for (int32_t i = 0; i < wake; ++i)
        m_Semaphore.Signal();
}
