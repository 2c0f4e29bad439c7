#pragma once
// A one-word lock for the shader layer's registries: readers share it, a
// writer holds it alone and waits until every reader has left; new readers
// wait while a writer holds it. Not recursive. Any thread. Guarded by
// AutoReadLockT and AutoWriteLockT.

#include "Runtime/Threads/ReadWriteLock.h"

#include <atomic>
#include <cstdint>
#include <sched.h>

class ReadWriteSpinLock
{
public:
    // The word while a writer holds the lock: -15 as a 32-bit pattern.
    static constexpr uint64_t kWriterMark = 0xFFFFFFF1u;

    ReadWriteSpinLock() = default;
    ReadWriteSpinLock(const ReadWriteSpinLock&) = delete;
    ReadWriteSpinLock& operator=(const ReadWriteSpinLock&) = delete;

    void ReadLock()
    {
        uint64_t seen = 0;
        while (!m_Word.compare_exchange_weak(seen, seen + 1, std::memory_order_acquire, std::memory_order_relaxed))
        {
            if (seen == kWriterMark)
            {
                sched_yield();
                seen = 0;
            }
        }
    }
    void ReadUnlock() { m_Word.fetch_sub(1, std::memory_order_release); }

    void WriteLock()
    {
        uint64_t expected = 0;
        while (!m_Word.compare_exchange_weak(expected, kWriterMark, std::memory_order_acquire, std::memory_order_relaxed))
        {
            expected = 0;
            sched_yield();
        }
    }
    void WriteUnlock() { m_Word.store(0, std::memory_order_release); }

    // The raw word (tests and diagnostics).
    uint64_t GetWord() const { return m_Word.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_Word{0};
};
