#pragma once
// The system heap as the allocator templates see it.

#include <atomic>
#include <cstddef>
#include <cstdlib>

struct LowLevelAllocator
{
    static void* Malloc(size_t size)
    {
        if (ShouldFail())
            return nullptr;
        return std::malloc(size);
    }
    static void* Realloc(void* p, size_t size, size_t /*oldSize*/)
    {
        if (ShouldFail())
            return nullptr;
        return std::realloc(p, size);
    }
    static void Free(void* p, size_t /*oldSize*/ = 0) { std::free(p); }

    // Fault injection for tests: the next `count` Malloc/Realloc calls fail.
    static void FailNextRequests(int count) { s_FailCount.store(count, std::memory_order_relaxed); }

private:
    static bool ShouldFail()
    {
        if (__builtin_expect(s_FailCount.load(std::memory_order_relaxed) == 0, 1))
            return false;
        return s_FailCount.fetch_sub(1, std::memory_order_relaxed) > 0;
    }
    static inline std::atomic<int> s_FailCount{0};
};
