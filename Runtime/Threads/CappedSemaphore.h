#pragma once
// Counting semaphore whose count never exceeds a cap. A negative count is the
// number of blocked waiters; the system semaphore is touched only when the
// count crosses zero. Lock-free; any thread.

#include "Runtime/Threads/Semaphore.h"

#include <cstdint>

class CappedSemaphore
{
public:
    explicit CappedSemaphore(int32_t cap) : m_Count(0), m_Cap(cap) {}

    void WaitForSignal();
    // Raises the count by n, at most to the cap, and wakes as many blocked
    // waiters as the rise covers below zero.
    void Signal(int32_t n = 1);

    int32_t GetCount() const;
    int32_t GetCap() const { return m_Cap; }

    // The lowest count allowed: a wait at this count returns at once.
    static constexpr int32_t kMinCount = -2147483647;

private:
    volatile int32_t m_Count;
    int32_t m_Cap;
    Semaphore m_Semaphore;
};
